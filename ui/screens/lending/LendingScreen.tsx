import { useId, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { utcToday } from '../../frame/dates';
import { AccountOptions, Button, Card, Chip, InputField, MoneyText, SelectField } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import {
  insertLending,
  listLendings,
  summarizeLendings,
  type Direction,
  type Lending,
} from '../../frame/tables/lending';
import { readPositiveAmount } from './rules';
import '../../frame/lists.css';
import './lending.css';

interface Loaded {
  entries: Lending[];
  accounts: Account[];
}

interface Form {
  person: string;
  direction: Direction;
  amount: string;
  date: string;
  due: string;
  accountId: string;
  notes: string;
}

const emptyForm = (): Form => ({
  person: '',
  direction: 'receivable',
  amount: '',
  date: utcToday(),
  due: '',
  accountId: '',
  notes: '',
});

function AddEntry({
  bookId,
  accounts,
  onAdded,
  setError,
}: {
  bookId: string;
  accounts: Account[];
  onAdded(): Promise<void>;
  setError(text: string): void;
}) {
  const [form, setForm] = useState<Form>(emptyForm);
  const adding = useExclusiveAction(setError);
  const ids = {
    person: useId(),
    type: useId(),
    amount: useId(),
    date: useId(),
    due: useId(),
    account: useId(),
    notes: useId(),
  };
  const update = (patch: Partial<Form>) => setForm((f) => ({ ...f, ...patch }));
  const offered = accounts.filter((a) => a.archived !== 1);

  const submit = () => {
    const person = form.person.trim();
    if (!person) return;
    let principalMinor: number | null;
    try {
      principalMinor = readPositiveAmount(form.amount);
    } catch (e) {
      setError(errorText(e));
      return;
    }
    if (principalMinor === null) {
      setError('Enter a valid amount.');
      return;
    }
    const notes = form.notes.trim();
    void adding.run(async () => {
      await insertLending({
        bookId,
        person,
        direction: form.direction,
        principalMinor,
        openedDate: form.date || utcToday(),
        dueDate: form.due || null,
        accountId: form.accountId || null,
        notes: notes || null,
      });
      setForm(emptyForm());
      await onAdded();
    });
  };

  return (
    <Card className="add-card">
      <h2 className="card-title">Add an entry</h2>
      <form
        className="add-form"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <InputField
          label="Person"
          id={ids.person}
          fieldClassName="field-grow"
          placeholder="Person"
          maxLength={80}
          value={form.person}
          onChange={(e) => update({ person: e.target.value })}
        />
        <SelectField
          label="Type"
          id={ids.type}
          value={form.direction}
          onChange={(e) => update({ direction: e.target.value as Direction })}
        >
          <option value="receivable">Lent (they owe me)</option>
          <option value="payable">Borrowed (I owe them)</option>
        </SelectField>
        <InputField
          label="Amount ₹"
          id={ids.amount}
          className="num"
          inputMode="decimal"
          placeholder="0.00"
          value={form.amount}
          onChange={(e) => update({ amount: e.target.value })}
        />
        <InputField
          label="Date"
          id={ids.date}
          type="date"
          value={form.date}
          onChange={(e) => update({ date: e.target.value })}
        />
        <InputField
          label="Due (optional)"
          id={ids.due}
          type="date"
          value={form.due}
          onChange={(e) => update({ due: e.target.value })}
        />
        <SelectField
          label="Account (optional)"
          id={ids.account}
          value={form.accountId}
          onChange={(e) => update({ accountId: e.target.value })}
        >
          <AccountOptions accounts={offered} empty="—" />
        </SelectField>
        <InputField
          label="Notes (optional)"
          id={ids.notes}
          fieldClassName="field-grow"
          placeholder="e.g. emergency cash"
          value={form.notes}
          onChange={(e) => update({ notes: e.target.value })}
        />
        <Button
          variant="primary"
          type="submit"
          disabled={!form.person.trim() || !form.amount.trim() || adding.busy}
          aria-busy={adding.busy}
        >
          Add
        </Button>
      </form>
    </Card>
  );
}

function Summary({ entries }: { entries: Lending[] }) {
  const { receivableOutstanding: owed, payableOutstanding: owe } = summarizeLendings(entries);
  if (owed === 0 && owe === 0) {
    return <Card className="lend-summary lend-settled">All settled. Nothing outstanding right now.</Card>;
  }
  const net = owed - owe;
  return (
    <Card className="lend-summary">
      <dl className="lend-figures">
        <div>
          <dt>You're owed</dt>
          <dd>
            <MoneyText className="lend-figure lend-positive" value={owed} />
            <span className="hint">open receivables</span>
          </dd>
        </div>
        <div>
          <dt>You owe</dt>
          <dd>
            <MoneyText className="lend-figure" value={owe} />
            <span className="hint">open payables</span>
          </dd>
        </div>
        <div>
          <dt>Net</dt>
          <dd>
            <MoneyText className="lend-figure" value={net} />
            <span className="hint">{net >= 0 ? 'in your favour' : 'you owe overall'}</span>
          </dd>
        </div>
      </dl>
    </Card>
  );
}

function EntryTable({ entries }: { entries: Lending[] }) {
  const navigate = useNavigate();
  return (
    <div className="lend-table-wrap">
      <table className="lend-table" aria-label="Entries">
        <thead>
          <tr>
            <th>Person</th>
            <th>Type</th>
            <th className="lend-amount">Amount</th>
            <th className="lend-amount">Outstanding</th>
            <th>Date</th>
            <th>Due</th>
            <th>Status</th>
          </tr>
        </thead>
        <tbody>
          {entries.map((entry) => (
            // The person is the row's link; a click anywhere on the row follows it too.
            <tr key={entry.id} className="lend-row" onClick={() => void navigate(`/lending/${entry.id}`)}>
              <td className="lend-person">
                <Link to={`/lending/${entry.id}`} onClick={(e) => e.stopPropagation()}>
                  {entry.person}
                </Link>
              </td>
              <td>
                {entry.direction === 'receivable' ? (
                  <Chip tone="positive">Lent</Chip>
                ) : (
                  <Chip tone="warn">Borrowed</Chip>
                )}
              </td>
              <td className="lend-amount">
                <MoneyText value={entry.principalMinor} opts={{ dec: 2 }} />
              </td>
              <td className="lend-amount">
                <MoneyText value={entry.outstandingMinor} opts={{ dec: 2 }} />
              </td>
              <td className="num">{entry.openedDate}</td>
              <td className="num">{entry.dueDate ?? '—'}</td>
              <td>
                {entry.status === 'settled' ? (
                  <Chip tone="positive">Settled</Chip>
                ) : (
                  <Chip tone="warn">Open</Chip>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

async function loadLendings(bookId: string): Promise<Loaded> {
  const [entries, accounts] = await Promise.all([listLendings(bookId), listAccounts(bookId)]);
  return { entries, accounts };
}

function LendingForBook({ bookId }: { bookId: string }) {
  const { data, error, setError, reload } = useKeyedLoad(() => loadLendings(bookId), [bookId]);
  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      <AddEntry
        bookId={bookId}
        accounts={data?.accounts ?? []}
        onAdded={() => reload(true)}
        setError={setError}
      />
      {data === null ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : data.entries.length === 0 ? (
        <p className="list-note">Nothing tracked yet. Add money you lent or borrowed above.</p>
      ) : (
        <>
          <Summary entries={data.entries} />
          <EntryTable entries={data.entries} />
        </>
      )}
    </>
  );
}

export function LendingScreen() {
  return (
    <ActiveBookGate
      eyebrow="Varnel · Borrow/Lending"
      title="Borrow/Lending"
      noBook="Pick or create a book first."
      lead={
        <>
          Track money you <strong>lent</strong> to people (they owe you) and money you{' '}
          <strong>borrowed</strong> (you owe them). Record repayments as they happen; the outstanding updates
          itself.
        </>
      }
    >
      {(bookId) => <LendingForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
