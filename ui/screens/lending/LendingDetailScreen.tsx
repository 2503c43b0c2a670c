import { useId, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { listAccounts, type Account } from '../../frame/tables/account';
import { utcToday } from '../../frame/dates';
import { accountLabel, Button, Card, Chip, FormDialog, InputField, MoneyText } from '../../frame/elements';
import { amountField } from '../../frame/money';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { getLending, softDeleteLending, type Lending } from '../../frame/tables/lending';
import {
  deleteRepayment,
  insertRepayment,
  listRepayments,
  type Repayment,
} from '../../frame/tables/lendingRepayment';
import { outstandingAfter, readPositiveAmount } from './rules';
import '../../frame/lists.css';
import './lending.css';

interface Loaded {
  entry: Lending;
  repayments: Repayment[];
  account: Account | null;
}

async function loadEntry(id: string): Promise<Loaded | null> {
  const entry = await getLending(id);
  if (!entry) return null;
  const accountId = entry.accountId;
  const [repayments, accounts] = await Promise.all([
    listRepayments(id),
    accountId ? listAccounts(entry.bookId) : Promise.resolve([]),
  ]);
  return { entry, repayments, account: accounts.find((a) => a.id === accountId) ?? null };
}

function RepaymentDialog({
  outstandingMinor,
  saving,
  error,
  onConfirm,
  onCancel,
}: {
  outstandingMinor: number;
  saving: boolean;
  error: string;
  onConfirm(date: string, amount: string): void;
  onCancel(): void;
}) {
  const [date, setDate] = useState(utcToday);
  const [amount, setAmount] = useState(() => amountField(outstandingMinor));
  const ids = { date: useId(), amount: useId() };
  return (
    <FormDialog
      title="Record repayment"
      busy={saving}
      error={error}
      onSubmit={() => onConfirm(date, amount)}
      onCancel={onCancel}
      submitLabel="Confirm"
    >
      <InputField
        label="Date"
        id={ids.date}
        type="date"
        autoFocus
        value={date}
        onChange={(e) => setDate(e.target.value)}
      />
      <InputField
        label="Amount ₹"
        id={ids.amount}
        className="num"
        inputMode="decimal"
        value={amount}
        onChange={(e) => setAmount(e.target.value)}
      />
      <p className="note" aria-live="polite">
        Outstanding after the full amount becomes{' '}
        <MoneyText value={outstandingAfter(outstandingMinor, amount)} opts={{ dec: 2 }} />.
      </p>
    </FormDialog>
  );
}

function EntryView({
  loaded,
  reload,
  setError,
  error,
}: {
  loaded: Loaded;
  reload(quiet?: boolean): Promise<void>;
  setError(text: string): void;
  error: string;
}) {
  const navigate = useNavigate();
  const { entry, repayments, account } = loaded;
  const [recording, setRecording] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const saving = useExclusiveAction(setError);
  const recordButton = useRef<HTMLButtonElement>(null);
  const deleteButton = useRef<HTMLButtonElement>(null);
  const receivable = entry.direction === 'receivable';
  const nothingOutstanding = entry.outstandingMinor <= 0;

  const closeDialog = () => {
    setRecording(false);
    recordButton.current?.focus();
  };

  const markFullyPaid = () =>
    saving.run(async () => {
      await insertRepayment({ lendingId: entry.id, date: utcToday(), amountMinor: entry.outstandingMinor });
      await reload(true);
    }, 'mark');

  const confirmRepayment = (date: string, amount: string) => {
    const read = readPositiveAmount(amount, 'Enter a valid repayment amount.');
    if (!read.ok) {
      setError(read.reason);
      return;
    }
    const amountMinor = read.value;
    void saving.run(async () => {
      await insertRepayment({ lendingId: entry.id, date: date || utcToday(), amountMinor });
      closeDialog();
      await reload(true);
    }, 'repayment');
  };

  const removeRepayment = (repayment: Repayment) =>
    saving.run(async () => {
      await deleteRepayment(repayment.id, entry.id);
      await reload(true);
    }, 'remove');

  const deleteEntry = () =>
    saving.run(async () => {
      await softDeleteLending(entry.id);
      void navigate('/lending');
    }, 'delete');

  return (
    <>
      <Card className="lend-entry">
        <div className="lend-entry-head">
          <h1 className="lend-entry-title">{entry.person}</h1>
          {receivable ? (
            <Chip tone="positive">Lent (they owe you)</Chip>
          ) : (
            <Chip tone="warn">Borrowed (you owe them)</Chip>
          )}
          {entry.status === 'settled' ? <Chip tone="positive">Settled</Chip> : <Chip tone="warn">Open</Chip>}
        </div>
        <dl className="lend-facts">
          <div>
            <dt>Original</dt>
            <dd>
              <MoneyText value={entry.principalMinor} opts={{ dec: 2 }} />
            </dd>
          </div>
          <div>
            <dt>Repaid</dt>
            <dd>
              <MoneyText value={entry.repaidMinor} opts={{ dec: 2 }} />
            </dd>
          </div>
          <div className="lend-fact-main">
            <dt>Outstanding</dt>
            <dd>
              <MoneyText value={entry.outstandingMinor} opts={{ dec: 2 }} />
            </dd>
          </div>
          <div>
            <dt>{receivable ? 'Given on' : 'Taken on'}</dt>
            <dd className="num">{entry.openedDate}</dd>
          </div>
          <div>
            <dt>Due by</dt>
            <dd className="num">{entry.dueDate ?? '—'}</dd>
          </div>
          <div>
            <dt>Account</dt>
            <dd>{account ? accountLabel(account) : '—'}</dd>
          </div>
          {entry.notes && (
            <div className="lend-fact-wide">
              <dt>Notes</dt>
              <dd>{entry.notes}</dd>
            </div>
          )}
        </dl>
        <div className="button-row">
          <Button
            ref={recordButton}
            variant="accent"
            disabled={nothingOutstanding}
            onClick={() => {
              setError('');
              setRecording(true);
            }}
          >
            Record repayment
          </Button>
          <Button
            disabled={nothingOutstanding || saving.busy}
            aria-busy={saving.running === 'mark'}
            onClick={() => void markFullyPaid()}
          >
            Mark fully paid
          </Button>
        </div>
      </Card>

      <Card className="lend-history">
        <h2 className="card-title">Repayment history</h2>
        {repayments.length === 0 ? (
          <p className="list-note">No repayments yet.</p>
        ) : (
          <table className="lend-table lend-history-table">
            <thead>
              <tr>
                <th>Date</th>
                <th className="lend-amount">Amount</th>
                <th>
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {repayments.map((r) => (
                <tr key={r.id}>
                  <td className="num">{r.date}</td>
                  <td className="lend-amount">
                    <MoneyText value={r.amountMinor} opts={{ dec: 2 }} />
                  </td>
                  <td className="lend-actions">
                    <button
                      type="button"
                      className="lend-link-button"
                      aria-label={`Remove repayment dated ${r.date}`}
                      disabled={saving.busy}
                      onClick={() => void removeRepayment(r)}
                    >
                      Remove
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Card>

      <Card className="lend-delete">
        {confirmingDelete ? (
          <div className="lend-delete-confirm" role="group" aria-label="Delete entry">
            <p>Delete this entry and its repayment history? This can't be undone.</p>
            <div className="button-row">
              <Button
                autoFocus
                disabled={saving.busy}
                onClick={() => {
                  setConfirmingDelete(false);
                  // The button comes back on the next render; focus it there.
                  requestAnimationFrame(() => deleteButton.current?.focus());
                }}
              >
                Cancel
              </Button>
              <Button
                variant="primary"
                disabled={saving.busy}
                aria-busy={saving.running === 'delete'}
                onClick={() => void deleteEntry()}
              >
                Yes, delete
              </Button>
            </div>
          </div>
        ) : (
          <Button ref={deleteButton} onClick={() => setConfirmingDelete(true)}>
            Delete entry
          </Button>
        )}
      </Card>

      {recording && (
        <RepaymentDialog
          outstandingMinor={entry.outstandingMinor}
          saving={saving.running === 'repayment'}
          error={error}
          onConfirm={confirmRepayment}
          onCancel={closeDialog}
        />
      )}
    </>
  );
}

export function LendingDetailScreen() {
  const { id = '' } = useParams();
  const navigate = useNavigate();
  const { data, error, setError, loading, reload } = useKeyedLoad(() => loadEntry(id), [id]);

  if (loading && data === null) {
    return (
      <p className="list-note" aria-busy="true">
        Loading…
      </p>
    );
  }
  const errorCard = error && (
    <div className="error-box screen-error" role="alert">
      {error}
    </div>
  );
  if (data === null) {
    return (
      <>
        <Button className="lend-back" onClick={() => void navigate('/lending')}>
          ‹ Back
        </Button>
        {errorCard}
        {!error && <Card className="no-book-card">This entry no longer exists.</Card>}
      </>
    );
  }
  return (
    <>
      <Button className="lend-back" onClick={() => void navigate('/lending')}>
        ‹ Back to Borrow/Lending
      </Button>
      {errorCard}
      <EntryView loaded={data} reload={reload} setError={setError} error={error} />
    </>
  );
}
