import { useMemo, useState, type ReactNode } from 'react';
import { Link, useParams } from 'react-router';
import { listAccounts, type Account } from '../../frame/tables/account';
import { shortDate } from '../../frame/dates';
import { Button, Card, MoneyText } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useKeyedLoad } from '../../frame/hooks';
import { ScreenHeader } from '../../frame/ScreenHeader';
import { countRecentLoanPayments } from '../../frame/tables/transaction';
import { BalanceChart } from './BalanceChart';
import { getLoan, type Loan } from '../../frame/tables/loan';
import { EditLoanDialog } from './EditLoanDialog';
import { PrepaymentSimulator } from './PrepaymentSimulator';
import { loanProgress, loanSchedule, type ScheduleRow } from '../../frame/loanSchedule';
import { aprText, kindLabel } from './rules';
import { ScheduleTable } from './ScheduleTable';
import '../../frame/lists.css';
import './loans.css';

/** Only the book's most recent expense rows are searched for the loan's payments. */
const PAYMENT_SCAN_LIMIT = 1000;

type Loaded =
  | { kind: 'missing'; message: string }
  | {
      kind: 'loan';
      loan: Loan;
      accounts: Account[];
      schedule: ScheduleRow[];
      paidCount: number;
      /** Set when a part of the page could not be read; the schedule is then left out. */
      error: string;
    };

async function loadDetail(id: string): Promise<Loaded> {
  let loan: Loan | null;
  try {
    loan = await getLoan(id);
  } catch (e) {
    return { kind: 'missing', message: errorText(e) };
  }
  if (!loan) return { kind: 'missing', message: `Loan ${id} not found.` };
  try {
    const [accounts, schedule, paidCount] = await Promise.all([
      listAccounts(loan.bookId),
      loanSchedule(loan),
      countRecentLoanPayments(loan.bookId, loan.id, PAYMENT_SCAN_LIMIT),
    ]);
    return { kind: 'loan', loan, accounts, schedule, paidCount, error: '' };
  } catch (e) {
    // The accounts may still have come back; the header shows what it can.
    const accounts = await listAccounts(loan.bookId).catch(() => []);
    return { kind: 'loan', loan, accounts, schedule: [], paidCount: 0, error: errorText(e) };
  }
}

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div>
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function ProgressCard({ loan, rows, paidCount }: { loan: Loan; rows: ScheduleRow[]; paidCount: number }) {
  const p = useMemo(() => loanProgress(rows, paidCount, loan.principalMinor), [rows, paidCount, loan]);
  return (
    <section className="card progress-card" aria-labelledby="loan-progress-title">
      <div className="progress-head">
        <h2 className="card-title" id="loan-progress-title">
          Progress
        </h2>
        <span className="progress-percent">
          <strong data-testid="percent">{p.percent}%</strong> paid
        </span>
      </div>
      <div
        className="progress-bar"
        role="progressbar"
        aria-label="Principal paid"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={p.percent}
      >
        <div className="progress-fill" style={{ width: `${p.percent}%` }} />
      </div>
      <dl className="progress-rows">
        <Fact label="Paid so far">
          <MoneyText value={p.paidPrincipalMinor} />
        </Fact>
        <Fact label="Outstanding">
          <MoneyText value={p.outstandingMinor} />
        </Fact>
        <Fact label="Interest paid">
          <MoneyText value={p.paidInterestMinor} />
        </Fact>
        <Fact label="Interest remaining">
          <MoneyText value={p.interestRemainingMinor} />
        </Fact>
        <Fact label="Payments recorded">
          <span className="num" data-testid="payments">
            {paidCount} / {rows.length}
          </span>
        </Fact>
      </dl>
    </section>
  );
}

function LoanBody({
  shown,
  onEdited,
}: {
  shown: Extract<Loaded, { kind: 'loan' }>;
  onEdited(): Promise<void>;
}) {
  const { loan, accounts, schedule, paidCount, error } = shown;
  const [editing, setEditing] = useState(false);
  const revolving = loan.revolving === 1;
  const accountName = accounts.find((a) => a.id === loan.accountId)?.name ?? '—';
  return (
    <>
      <div className="detail-topbar">
        <Link className="back-link" to="/loans">
          ← Loans
        </Link>
        <Button onClick={() => setEditing(true)}>Edit loan</Button>
      </div>
      <ScreenHeader
        eyebrow={`${kindLabel(loan.kind) ?? loan.kind} · ${revolving ? 'Revolving' : 'Fixed tenure'}`}
        title={loan.name}
      />
      <dl className="facts loan-facts">
        <Fact label="Principal">
          <MoneyText value={loan.principalMinor} />
        </Fact>
        <Fact label="EMI">{loan.emiMinor === 0 ? '—' : <MoneyText value={loan.emiMinor} />}</Fact>
        <Fact label="APR">
          <span className="num">{aprText(loan.interestApr)}</span>
        </Fact>
        <Fact label="Tenure">
          <span className="num">{loan.tenureMonths === 0 ? 'revolving' : `${loan.tenureMonths} mo`}</span>
        </Fact>
        <Fact label="Started">
          <span className="num">{shortDate(loan.startDate)}</span>
        </Fact>
        <Fact label="Account">{accountName}</Fact>
      </dl>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {revolving ? (
        <Card className="statement-card">
          <h2 className="card-title">Statement balance</h2>
          <MoneyText className="statement-value" value={loan.principalMinor} opts={{ dec: 2 }} />
          <p className="note">
            Revolving credit doesn't have a fixed amortisation. Track payments via Transactions linked to this
            loan.
          </p>
        </Card>
      ) : (
        schedule.length > 0 && (
          <div className="detail-stack">
            <ProgressCard loan={loan} rows={schedule} paidCount={paidCount} />
            <section className="card chart-card" aria-labelledby="loan-chart-title">
              <h2 className="card-title" id="loan-chart-title">
                Balance over time
              </h2>
              <BalanceChart rows={schedule} paidCount={paidCount} />
            </section>
            <ScheduleTable key={loan.updatedAt} rows={schedule} paidCount={paidCount} />
            <PrepaymentSimulator key={loan.updatedAt} loan={loan} n={schedule.length} paidCount={paidCount} />
          </div>
        )
      )}
      {editing && (
        <EditLoanDialog
          loan={loan}
          accounts={accounts}
          onSaved={onEdited}
          onClose={() => setEditing(false)}
        />
      )}
    </>
  );
}

export function LoanDetailScreen() {
  const { id = '' } = useParams();
  const { data: shown, loading, reload } = useKeyedLoad(() => loadDetail(id), [id]);
  // A new id starts from "Loading…", not from the previous loan's page.
  if (shown === null || (loading && !(shown.kind === 'loan' && shown.loan.id === id))) {
    return (
      <p className="list-note" aria-busy="true">
        Loading…
      </p>
    );
  }
  if (shown.kind === 'missing') {
    return (
      <>
        <Link className="back-link" to="/loans">
          ← Loans
        </Link>
        <div className="error-box screen-error" role="alert">
          {shown.message}
        </div>
      </>
    );
  }
  return <LoanBody shown={shown} onEdited={() => reload(true)} />;
}
