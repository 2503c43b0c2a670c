import { Link, useNavigate } from 'react-router';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { Card, Chip, MoneyText } from '../../frame/elements';
import { useKeyedLoad } from '../../frame/hooks';
import { AddEntry } from './AddEntry';
import { listLendings, summarizeLendings, type Lending } from '../../frame/tables/lending';
import '../../frame/lists.css';
import './lending.css';

interface Loaded {
  entries: Lending[];
  accounts: Account[];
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
  const { data, error, setError, loading, reload } = useKeyedLoad(() => loadLendings(bookId), [bookId]);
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
        // A failed first load leaves only the error card.
        loading && (
          <p className="list-note" aria-busy="true">
            Loading…
          </p>
        )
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
