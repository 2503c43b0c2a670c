import { useState } from 'react';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { currentMonth, monthKey, monthLabel, utcToday, type Month } from '../../frame/dates';
import { Button, Card, MoneyText } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { listLoans, type Loan } from '../../frame/tables/loan';
import { ScreenHeader } from '../../frame/ScreenHeader';
import {
  insertToPay,
  listToPay,
  setToPayPaid,
  softDeleteToPay,
  updateToPay,
  yearToPayTotals,
  type ToPayItem,
} from '../../frame/tables/toPay';
import { copyPreviousMonth } from './copyMonth';
import { AddItem } from './AddItem';
import { EditRow } from './EditRow';
import { ItemRow } from './ItemRow';
import { readToPayAmount, shiftMonth, sourceOf, toPayTotals } from './rules';
import '../../frame/lists.css';
import './topay.css';

interface Loaded {
  /** The month these items belong to. */
  key: string;
  items: ToPayItem[];
  cards: Account[];
  loans: Loan[];
  yearPaid: number;
}

async function loadMonth(bookId: string, shown: Month): Promise<Loaded> {
  const [items, accounts, loans, year] = await Promise.all([
    listToPay(bookId, monthKey(shown)),
    listAccounts(bookId),
    listLoans(bookId),
    yearToPayTotals(bookId, shown.year),
  ]);
  return {
    key: monthKey(shown),
    items,
    cards: accounts.filter((a) => a.kind === 'card' && a.archived !== 1),
    loans: loans.filter((l) => l.status === 'active'),
    yearPaid: year.paid,
  };
}

const NOTHING_TO_COPY = 'Nothing to copy from last month.';

function ToPayForBook({ bookId }: { bookId: string }) {
  const [shown, setShown] = useState<Month>(currentMonth);
  const [editingId, setEditingId] = useState<string | null>(null);
  const key = monthKey(shown);
  const { data, error, setError, loading, reload } = useKeyedLoad(
    () => loadMonth(bookId, shown),
    [bookId, key],
  );
  const changes = useExclusiveAction(setError);
  // Only an answer for the month on screen is drawn: the previous month's list is not tickable.
  const loaded = data?.key === key ? data : null;
  const items = loaded?.items ?? [];
  const totals = toPayTotals(items);
  const today = utcToday();

  const step = (to: Month) => {
    setEditingId(null);
    setShown(to);
  };

  const copy = () =>
    void changes.run(async () => {
      const copied = await copyPreviousMonth(bookId, key);
      await reload(true);
      if (copied === 0) setError(NOTHING_TO_COPY);
    }, 'copy');

  const add = async (fields: { name: string; amount: string; dueDate: string; choice: string }) => {
    // The position hint counts the month's items: wait until they are on screen.
    if (loaded === null) return false;
    const amount = readToPayAmount(fields.amount);
    if (!amount.ok) {
      setError(amount.reason);
      return false;
    }
    const amountMinor = amount.value;
    const source = sourceOf(fields.choice);
    return changes.run(async () => {
      await insertToPay({
        bookId,
        month: key,
        name: fields.name.trim(),
        amountMinor,
        dueDate: fields.dueDate || null,
        sourceKind: source.kind,
        sourceAccountId: source.kind === 'card' ? source.id : null,
        sourceLoanId: source.kind === 'loan' ? source.id : null,
        sort: items.length,
      });
      await reload(true);
    }, 'add');
  };

  const leaveEdit = (id: string) => {
    setEditingId(null);
    requestAnimationFrame(() => document.getElementById(`edit-${id}`)?.focus());
  };

  const save = (item: ToPayItem, fields: { name: string; dueDate: string; amount: string }) => {
    const name = fields.name.trim();
    if (!name) {
      setError("Name can't be empty.");
      return;
    }
    const amount = readToPayAmount(fields.amount);
    if (!amount.ok) {
      setError(amount.reason);
      return;
    }
    const amountMinor = amount.value;
    void changes.run(async () => {
      await updateToPay(item.id, { name, amountMinor, dueDate: fields.dueDate || null });
      leaveEdit(item.id);
      await reload(true);
    }, 'save');
  };

  return (
    <>
      <ScreenHeader
        eyebrow="Varnel · To Pay"
        title={monthLabel(shown.year, shown.month)}
        actions={
          <>
            <Button onClick={() => step(shiftMonth(shown.year, shown.month, -1))}>← Prev</Button>
            <Button onClick={() => step(currentMonth())}>This month</Button>
            <Button onClick={() => step(shiftMonth(shown.year, shown.month, 1))}>Next →</Button>
          </>
        }
        lead="Everything to pay off this month: cards, EMIs, chitty, dues. Tick each off as you pay it. It's a monthly scratchpad, separate from your recorded transactions."
      />
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {loaded === null ? (
        // A failed first load leaves only the error card.
        loading && (
          <Card className="topay-summary">
            <p className="topay-loading" aria-busy="true">
              Loading…
            </p>
          </Card>
        )
      ) : (
        <Card className="topay-summary" aria-busy={loading}>
          <dl className="month-figures topay-figures">
            <div>
              <dt>Due this month</dt>
              <dd>
                <MoneyText value={totals.due} />
              </dd>
            </div>
            <div>
              <dt>Paid</dt>
              <dd>
                <MoneyText value={totals.paid} />
              </dd>
            </div>
            <div>
              <dt>Left to pay</dt>
              <dd>
                <MoneyText value={totals.left} />
              </dd>
            </div>
            <div>
              <dt>Paid in {shown.year}</dt>
              <dd>
                <MoneyText value={loaded.yearPaid} />
              </dd>
            </div>
          </dl>
        </Card>
      )}
      {/* Cards and EMIs do not depend on the month: the form keeps them while the next month loads. */}
      <AddItem loaded={data} copying={changes.running === 'copy'} onCopy={copy} onAdd={add} />
      {loaded !== null && items.length === 0 && (
        <p className="list-note topay-empty">
          <span>
            Nothing listed for this month yet. Add items above or{' '}
            <button type="button" className="topay-link" onClick={copy}>
              copy from last month
            </button>
            .
          </span>
        </p>
      )}
      {loaded !== null && items.length > 0 && (
        <ul className="month-list topay-list" aria-label="Items">
          {items.map((item) => (
            <li key={item.id}>
              {editingId === item.id ? (
                <EditRow
                  item={item}
                  onSave={(fields) => save(item, fields)}
                  onCancel={() => leaveEdit(item.id)}
                />
              ) : (
                <ItemRow
                  item={item}
                  today={today}
                  busy={changes.busy}
                  onToggle={() =>
                    void changes.run(async () => {
                      await setToPayPaid(item.id, item.paid !== 1);
                      await reload(true);
                    }, 'tick')
                  }
                  onEdit={() => {
                    setError('');
                    setEditingId(item.id);
                  }}
                  onRemove={() =>
                    void changes.run(async () => {
                      await softDeleteToPay(item.id);
                      await reload(true);
                    }, 'remove')
                  }
                />
              )}
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

export function ToPayScreen() {
  return (
    <ActiveBookGate eyebrow="Varnel · To Pay" title="To Pay" ownHeader noBook="Pick or create a book first.">
      {(bookId) => <ToPayForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
