import { useId, useState } from 'react';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { monthLabel, utcToday } from '../../frame/dates';
import { Button, Card, Chip, InputField, MoneyText, SelectField } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { cleanAmountText, fmtINR } from '../../frame/money';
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
import {
  isOverdue,
  monthKey,
  readToPayAmount,
  shiftMonth,
  sourceOf,
  toPayTotals,
  type YearMonth,
} from './rules';
import '../../frame/lists.css';
import './topay.css';

/** An amount as a field is prefilled: major units with two decimals. */
const fieldAmount = (minor: number) => cleanAmountText(fmtINR(minor, { dec: 2 }));

interface Loaded {
  /** The month these items belong to. */
  key: string;
  items: ToPayItem[];
  cards: Account[];
  loans: Loan[];
  yearPaid: number;
}

async function loadMonth(bookId: string, shown: YearMonth): Promise<Loaded> {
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

function currentMonth(): YearMonth {
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() + 1 };
}

const NOTHING_TO_COPY = 'Nothing to copy from last month.';

function AddItem({
  loaded,
  copying,
  onCopy,
  onAdd,
}: {
  loaded: Loaded | null;
  copying: boolean;
  onCopy(): void;
  onAdd(fields: { name: string; amount: string; dueDate: string; choice: string }): Promise<boolean>;
}) {
  const [choice, setChoice] = useState('custom');
  const [name, setName] = useState('');
  const [amount, setAmount] = useState('');
  const [dueDate, setDueDate] = useState('');
  const ids = { from: useId(), name: useId(), amount: useId(), due: useId() };
  const cards = loaded?.cards ?? [];
  const loans = loaded?.loans ?? [];

  const choose = (value: string) => {
    setChoice(value);
    const { kind, id } = sourceOf(value);
    if (kind === 'card') {
      setName(cards.find((c) => c.id === id)?.name ?? '');
      setAmount('');
    } else if (kind === 'loan') {
      const loan = loans.find((l) => l.id === id);
      setName(loan?.name ?? '');
      setAmount(loan ? fieldAmount(loan.emiMinor) : '');
    } else {
      setName('');
      setAmount('');
    }
  };

  const submit = async () => {
    if (!name.trim()) return;
    if (await onAdd({ name, amount, dueDate, choice })) {
      setChoice('custom');
      setName('');
      setAmount('');
      setDueDate('');
    }
  };

  return (
    <Card className="add-card">
      <div className="topay-add-head">
        <h2 className="card-title">Add an item</h2>
        <Button size="small" disabled={copying} aria-busy={copying} onClick={onCopy}>
          ⟳ Copy last month's list
        </Button>
      </div>
      <form
        className="add-form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <SelectField label="Add from" id={ids.from} value={choice} onChange={(e) => choose(e.target.value)}>
          <option value="custom">Custom item</option>
          {cards.length > 0 && (
            <optgroup label="Cards">
              {cards.map((c) => (
                <option key={c.id} value={`card:${c.id}`}>
                  {c.name}
                </option>
              ))}
            </optgroup>
          )}
          {loans.length > 0 && (
            <optgroup label="EMIs">
              {loans.map((l) => (
                <option key={l.id} value={`loan:${l.id}`}>
                  {l.name}
                </option>
              ))}
            </optgroup>
          )}
        </SelectField>
        <InputField
          label="Name"
          id={ids.name}
          fieldClassName="field-grow"
          placeholder="e.g. HDFC card"
          maxLength={80}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <InputField
          label="Amount ₹"
          id={ids.amount}
          className="num"
          inputMode="decimal"
          placeholder="0.00"
          value={amount}
          onChange={(e) => setAmount(e.target.value)}
        />
        <InputField
          label="Due date"
          id={ids.due}
          type="date"
          value={dueDate}
          onChange={(e) => setDueDate(e.target.value)}
        />
        <Button variant="primary" type="submit" disabled={!name.trim()}>
          Add
        </Button>
      </form>
    </Card>
  );
}

function EditRow({
  item,
  onSave,
  onCancel,
}: {
  item: ToPayItem;
  onSave(fields: { name: string; dueDate: string; amount: string }): void;
  onCancel(): void;
}) {
  const [name, setName] = useState(item.name);
  const [dueDate, setDueDate] = useState(item.dueDate ?? '');
  const [amount, setAmount] = useState(fieldAmount(item.amountMinor));
  return (
    <form
      className="topay-edit"
      onSubmit={(e) => {
        e.preventDefault();
        onSave({ name, dueDate, amount });
      }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          onCancel();
        }
      }}
    >
      <input
        className="input topay-edit-name"
        aria-label="Name"
        maxLength={80}
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <input
        className="input"
        type="date"
        aria-label="Due date"
        value={dueDate}
        onChange={(e) => setDueDate(e.target.value)}
      />
      <input
        className="input num topay-edit-amount"
        aria-label="Amount"
        placeholder="0.00"
        inputMode="decimal"
        value={amount}
        onChange={(e) => setAmount(e.target.value)}
      />
      <Button size="small" variant="primary" type="submit">
        Save
      </Button>
      <button type="button" className="topay-link" onClick={onCancel}>
        cancel
      </button>
    </form>
  );
}

function ItemRow({
  item,
  today,
  busy,
  onToggle,
  onEdit,
  onRemove,
}: {
  item: ToPayItem;
  today: string;
  busy: boolean;
  onToggle(): void;
  onEdit(): void;
  onRemove(): void;
}) {
  const paid = item.paid === 1;
  return (
    <div className={`topay-row${paid ? ' topay-paid' : ''}`}>
      <input
        type="checkbox"
        className="topay-check"
        checked={paid}
        disabled={busy}
        aria-label={`Mark ${item.name} paid`}
        onChange={onToggle}
      />
      <span className="topay-name">{item.name}</span>
      <span className="topay-due num">
        {item.dueDate ?? '—'}
        {isOverdue(item, today) && <Chip tone="negative">overdue</Chip>}
      </span>
      <MoneyText className="topay-amount" value={item.amountMinor} opts={{ dec: 2 }} />
      <span className="topay-paid-on">{paid && item.paidOn ? `paid ${item.paidOn}` : ''}</span>
      <span className="topay-actions">
        <button
          type="button"
          id={`edit-${item.id}`}
          className="topay-link"
          aria-label={`Edit ${item.name}`}
          onClick={onEdit}
        >
          edit
        </button>
        <button
          type="button"
          className="topay-link topay-remove"
          aria-label={`Remove ${item.name}`}
          disabled={busy}
          onClick={onRemove}
        >
          remove
        </button>
      </span>
    </div>
  );
}

function ToPayForBook({ bookId }: { bookId: string }) {
  const [shown, setShown] = useState<YearMonth>(currentMonth);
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

  const step = (to: YearMonth) => {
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
    let amountMinor: number;
    try {
      amountMinor = readToPayAmount(fields.amount);
    } catch (e) {
      setError(errorText(e));
      return false;
    }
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
    let amountMinor: number;
    try {
      amountMinor = readToPayAmount(fields.amount);
    } catch (e) {
      setError(errorText(e));
      return;
    }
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
        <Card className="topay-summary">
          <p className="topay-loading" aria-busy="true">
            Loading…
          </p>
        </Card>
      ) : (
        <Card className="topay-summary" aria-busy={loading}>
          <dl className="topay-figures">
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
        <ul className="topay-list" aria-label="Items">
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
