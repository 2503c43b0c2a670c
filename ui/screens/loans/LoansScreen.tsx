import { useMemo, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { AddCard, Button, Card, Chip, MoneyText } from '../../frame/elements';
import { localToday } from '../../frame/dates';
import { errorText } from '../../frame/errors';
import { useConfirmBoxDelete, useExclusiveAction, useKeyedLoad, useRename } from '../../frame/hooks';
import { RenameField } from '../../frame/RenameField';
import { loanHasTransactionBetween } from '../../frame/tables/transaction';
import {
  insertLoan,
  listLoans,
  LOAN_KINDS,
  softDeleteLoan,
  updateLoan,
  type Loan,
} from '../../frame/tables/loan';
import { LoanFields } from './LoanFields';
import { MarkEmiPaidDialog } from './MarkEmiPaidDialog';
import { aprText, emiMonth, kindLabel, readNewLoan, type EmiMonth, type LoanTermsForm } from './rules';
import '../../frame/lists.css';
import './loans.css';

interface Loaded {
  loans: Loan[];
  accounts: Account[];
}

async function loadLoans(bookId: string): Promise<Loaded> {
  const [loans, accounts] = await Promise.all([listLoans(bookId), listAccounts(bookId)]);
  return { loans, accounts };
}

interface EmiAsk {
  loan: Loan;
  month: EmiMonth;
  alreadyLogged: boolean;
}

const DELETE_MESSAGE =
  'Soft-delete this loan? Linked EMI transactions stay in the DB; the loan vanishes from lists.';

type NewLoanForm = Omit<LoanTermsForm, 'accountId'> & { accountId: string | null };

const blankLoan = (): NewLoanForm => ({
  name: '',
  kind: 'mortgage',
  accountId: null,
  revolving: false,
  principal: '',
  apr: '',
  tenure: '',
  emi: '',
  startDate: localToday(),
});

function AddLoanForm({
  accounts,
  busy,
  onCreate,
}: {
  accounts: ReadonlyArray<Account>;
  busy: boolean;
  onCreate(read: () => ReturnType<typeof readNewLoan>, clear: () => void): void;
}) {
  const [chosen, setForm] = useState(blankLoan);
  const set = (patch: Partial<LoanTermsForm>) => setForm((f) => ({ ...f, ...patch }));
  const live = accounts.filter((a) => a.archived !== 1);
  // Until one is chosen, the first live account of the list stands in.
  const form = { ...chosen, accountId: chosen.accountId ?? live[0]?.id ?? '' };
  const clear = () => set({ name: '', principal: '', apr: '', tenure: '', emi: '' });

  return (
    <AddCard
      title="Add a loan"
      formClassName="loan-form"
      submitLabel="Create loan"
      disabled={!form.name.trim() || !form.accountId}
      busy={busy}
      onSubmit={() => onCreate(() => readNewLoan(form), clear)}
    >
      <LoanFields form={form} set={set} accounts={live} kinds={LOAN_KINDS} adding />
    </AddCard>
  );
}

function LoanCard({
  loan,
  accountName,
  renaming,
  onOpen,
  onMarkPaid,
  onRename,
  onSaveName,
  onCancelRename,
  onDelete,
}: {
  loan: Loan;
  accountName: string;
  renaming: boolean;
  onOpen(): void;
  onMarkPaid(): void;
  onRename(): void;
  onSaveName(name: string): Promise<boolean>;
  onCancelRename(): void;
  onDelete(): void;
}) {
  const revolving = loan.revolving === 1;
  const label = kindLabel(loan.kind);
  return (
    <Card className="row-card loan-card">
      {!renaming && (
        // Covers the card, so a click anywhere but the actions opens the loan.
        <Link
          to={`/loans/${encodeURIComponent(loan.id)}`}
          className="loan-open"
          aria-label={`Open ${loan.name} loan detail`}
          title="Open detail"
          onKeyDown={(e) => {
            if (e.key === ' ') {
              e.preventDefault();
              onOpen();
            }
          }}
        />
      )}
      <div className="loan-card-body">
        <div className="row-main">
          {renaming ? (
            <RenameField
              initial={loan.name}
              label="Loan name"
              onSave={onSaveName}
              onCancel={onCancelRename}
            />
          ) : (
            <span className="row-name">{loan.name}</span>
          )}
          <Chip data-testid="kind">{label ?? ''}</Chip>
          {revolving && <Chip tone="warn">revolving</Chip>}
          {loan.status !== 'active' && (
            <Chip tone={loan.status === 'closed' ? 'positive' : 'negative'}>{loan.status}</Chip>
          )}
        </div>
        <dl className="loan-stats">
          <div>
            <dt>Principal</dt>
            <dd>
              <MoneyText value={loan.principalMinor} />
            </dd>
          </div>
          <div>
            <dt>EMI</dt>
            <dd>{loan.emiMinor === 0 ? '—' : <MoneyText value={loan.emiMinor} />}</dd>
          </div>
          <div>
            <dt>APR</dt>
            <dd className="num">{aprText(loan.interestApr)}</dd>
          </div>
          <div>
            <dt>Tenure</dt>
            <dd className="num">{loan.tenureMonths === 0 ? '—' : `${loan.tenureMonths} mo`}</dd>
          </div>
          <div>
            <dt>Account</dt>
            <dd>{accountName}</dd>
          </div>
        </dl>
      </div>
      <div className="row-actions loan-actions">
        {!renaming && !revolving && loan.status === 'active' && (
          <Button size="small" onClick={onMarkPaid}>
            Mark EMI paid
          </Button>
        )}
        {!renaming && (
          <Button size="small" onClick={onRename}>
            Rename
          </Button>
        )}
        <Button size="small" onClick={onDelete}>
          Delete
        </Button>
      </div>
    </Card>
  );
}

function LoansForBook({ bookId }: { bookId: string }) {
  const navigate = useNavigate();
  const [emiAsk, setEmiAsk] = useState<EmiAsk | null>(null);
  const { data: shown, error, setError, reload } = useKeyedLoad(() => loadLoans(bookId), [bookId]);
  const changes = useExclusiveAction(setError);
  const deleting = useConfirmBoxDelete<Loan>(
    DELETE_MESSAGE,
    (loan) => softDeleteLoan(loan.id),
    () => reload(true),
    setError,
  );
  const asking = useExclusiveAction(setError);
  const renaming = useRename(
    (id, name) => updateLoan(id, { name }),
    () => reload(true),
    setError,
  );
  const accountNames = useMemo(
    () => new Map((shown?.accounts ?? []).map((a) => [a.id, a.name])),
    [shown?.accounts],
  );
  const liveAccounts = useMemo(
    () => (shown?.accounts ?? []).filter((a) => a.archived !== 1),
    [shown?.accounts],
  );

  const create = (read: () => ReturnType<typeof readNewLoan>, clear: () => void) => {
    let terms: ReturnType<typeof readNewLoan>;
    try {
      terms = read();
    } catch (e) {
      setError(errorText(e));
      return;
    }
    if (!terms) return;
    const loan = terms;
    void changes.run(async () => {
      await insertLoan({ bookId, ...loan });
      clear();
      await reload(true);
    }, 'create');
  };

  const askEmi = (loan: Loan) =>
    void asking.run(async () => {
      const month = emiMonth();
      const alreadyLogged = await loanHasTransactionBetween(loan.id, month.first, month.last).catch(
        () => false,
      );
      setEmiAsk({ loan, month, alreadyLogged });
    }, 'ask');

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      <AddLoanForm accounts={shown?.accounts ?? []} busy={changes.busy} onCreate={create} />

      {shown === null ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : shown.loans.length === 0 ? (
        <p className="list-note">No loans in this book yet. Add your first one above.</p>
      ) : (
        <ul className="row-list" aria-label="Loans">
          {shown.loans.map((loan) => (
            <li key={loan.id}>
              <LoanCard
                loan={loan}
                accountName={accountNames.get(loan.accountId) ?? '—'}
                renaming={renaming.renamingId === loan.id}
                onOpen={() => void navigate(`/loans/${encodeURIComponent(loan.id)}`)}
                onMarkPaid={() => askEmi(loan)}
                onRename={() => renaming.start(loan.id)}
                onSaveName={(name) => renaming.save(loan.id, name)}
                onCancelRename={renaming.cancel}
                onDelete={() => deleting.ask(loan)}
              />
            </li>
          ))}
        </ul>
      )}

      {emiAsk && (
        <MarkEmiPaidDialog
          bookId={bookId}
          loan={emiAsk.loan}
          month={emiAsk.month}
          alreadyLogged={emiAsk.alreadyLogged}
          accounts={liveAccounts}
          onError={setError}
          onSaved={() => reload(true)}
          onClose={() => setEmiAsk(null)}
        />
      )}
    </>
  );
}

export function LoansScreen() {
  return (
    <ActiveBookGate
      eyebrow="Varnel · Loans"
      title="Loans"
      lead="Active borrowings: mortgages, auto, personal, and credit cards. Click a loan to open its full schedule, balance-over-time chart, and prepayment simulator."
    >
      {(bookId) => <LoansForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
