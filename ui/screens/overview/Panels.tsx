import { useId, type ReactNode } from 'react';
import { Link } from 'react-router';
import { Card, Chip, MoneyText } from '../../frame/elements';
import type { RecentItem } from './data';
import type { ComingUpItem, LoanProgressRow } from './model';
import { comingUpAmount, dayAndMonth, loanProgress, panelSignedAmount, recentLabel } from './model';

function Panel({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <Card className="panel">
      <section aria-labelledby={id}>
        <h2 id={id} className="panel-title">
          {title}
        </h2>
        {children}
      </section>
    </Card>
  );
}

/** A signed amount, green when money comes in. */
function SignedAmount({ value }: { value: number | null }) {
  if (value === null) return <span className="panel-amount">—</span>;
  return <MoneyText value={value} className={`panel-amount${value >= 0 ? ' amount-in' : ''}`} />;
}

const TransactionsLink = () => <Link to="/transactions">Transactions</Link>;

export function ComingUpPanel({ items }: { items: readonly ComingUpItem[] }) {
  if (items.length === 0)
    return (
      <Panel title="Coming up">
        <p className="panel-empty">
          No recurrences in the next 30 days. Add some in <TransactionsLink />.
        </p>
      </Panel>
    );
  return (
    <Panel title="Coming up · next 30 days">
      <ul className="panel-rows">
        {items.map((item) => (
          <li key={item.recurrenceId} className="panel-row">
            <span className="panel-date num">{dayAndMonth(item.date)}</span>
            <span className="panel-label">{item.label ?? '(no label)'}</span>
            <SignedAmount value={comingUpAmount(item)} />
          </li>
        ))}
      </ul>
    </Panel>
  );
}

export function RecentPanel({ rows }: { rows: readonly RecentItem[] }) {
  return (
    <Panel title="Recent">
      {rows.length === 0 ? (
        <p className="panel-empty">
          No transactions yet. Use <TransactionsLink /> to add some.
        </p>
      ) : (
        <ul className="panel-rows">
          {rows.map((row) => (
            <li key={row.id} className="panel-row">
              <span className="panel-date num">{dayAndMonth(row.date)}</span>
              <span className="panel-label" title={row.accountName ?? undefined}>
                {recentLabel(row)}
              </span>
              <SignedAmount value={panelSignedAmount(row.type, row.amountMinor)} />
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}

function Progress({ row }: { row: LoanProgressRow }) {
  const progress = loanProgress(row);
  if ('chip' in progress) return <Chip tone="warn">{progress.chip}</Chip>;
  const { percent } = progress;
  return (
    <span className="loan-progress">
      <span
        className="progress-track"
        role="progressbar"
        aria-label={`${percent}% paid`}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <span className="progress-fill" style={{ width: `${percent}%` }} />
      </span>
      <span className="progress-label num" aria-hidden="true">
        {percent}%
      </span>
    </span>
  );
}

export function LoansPanel({ loans }: { loans: readonly LoanProgressRow[] }) {
  if (loans.length === 0)
    return (
      <Panel title="Loans">
        <p className="panel-empty">No active loans.</p>
      </Panel>
    );
  return (
    <Panel title={`Loans (${loans.length} active)`}>
      <ul className="panel-rows">
        {loans.map((loan) => (
          <li key={loan.id} className="panel-row loan-row">
            <Link className="panel-label" to={`/loans/${encodeURIComponent(loan.id)}`}>
              {loan.name}
            </Link>
            <MoneyText value={loan.emiMinor} className="panel-amount" />
            <Progress row={loan} />
          </li>
        ))}
      </ul>
    </Panel>
  );
}
