import { useEffect, useId, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { localToday } from '../../frame/dates';
import {
  AccountOptions,
  accountLabel,
  Button,
  FormDialog,
  InputField,
  SelectField,
} from '../../frame/elements';
import { useExclusiveAction } from '../../frame/hooks';
import { amountField } from '../../frame/money';
import {
  insertTransaction,
  listBookTags,
  softDeleteTransaction,
  updateTransaction,
  type Transaction,
  type TransactionType,
} from '../../frame/tables/transaction';
import { followDate, isCardTotal, tickCardTotal, untickCardTotal } from './cardTotal';
import { categoryKindFor, readTransactionAmount, TYPES } from './model';
import { tagSuggestions } from './tagSuggestions';

export const DELETE_QUESTION = 'Soft-delete this transaction? It vanishes from lists but stays in the DB.';

export interface QuickAddProps {
  bookId: string;
  /** The row being edited; absent when adding. */
  row?: Transaction;
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  /** Reloads the screen's data; the dialog closes once it resolves. */
  onSaved(): Promise<void>;
  onClose(): void;
}

interface Form {
  type: TransactionType;
  date: string;
  amount: string;
  accountId: string;
  transferAccountId: string;
  categoryId: string;
  notes: string;
  tags: string;
  cardTotal: boolean;
}

function initialForm(row: Transaction | undefined, offered: ReadonlyArray<Account>): Form {
  const today = localToday();
  if (!row) {
    return {
      type: 'expense',
      date: today,
      amount: '',
      accountId: offered[0]?.id ?? '',
      transferAccountId: '',
      categoryId: '',
      notes: '',
      tags: '',
      cardTotal: false,
    };
  }
  const form: Form = {
    type: row.type,
    date: row.date,
    amount: amountField(row.amountMinor),
    accountId: row.accountId,
    transferAccountId: row.transferAccountId ?? '',
    categoryId: row.categoryId ?? '',
    notes: row.notes ?? '',
    tags: row.tags ?? '',
    // The box exists only for an expense with an account: a prefix on any other row ticks nothing.
    cardTotal: row.type === 'expense' && row.accountId !== '' && isCardTotal(row.notes),
  };
  // A card total opened for editing keeps to its rules from the start.
  return form.cardTotal ? { ...form, ...followDate(form, today) } : form;
}

/** The add / edit / delete dialog of one transaction. */
export function QuickAdd({ bookId, row, accounts, categories, onSaved, onClose }: QuickAddProps) {
  const offered = accounts.filter((a) => a.archived !== 1);
  const [form, setForm] = useState<Form>(() => initialForm(row, offered));
  // Whether the user has touched the account field; until then a new row follows the list.
  const [accountPicked, setAccountPicked] = useState(false);
  const firstOffered = offered[0]?.id ?? '';

  // Opened before the screen's accounts arrived: take the first offered one once they do.
  useEffect(() => {
    if (row || accountPicked || firstOffered === '') return;
    setForm((f) => (f.accountId === '' ? { ...f, accountId: firstOffered } : f));
  }, [row, accountPicked, firstOffered]);
  const action = useExclusiveAction();
  const { error, setError } = action;
  const saving = action.running === 'save';
  const deleting = action.running === 'delete';
  const ids = {
    amount: useId(),
    date: useId(),
    account: useId(),
    to: useId(),
    category: useId(),
    notes: useId(),
    tags: useId(),
    tagList: useId(),
    card: useId(),
  };
  // The book's tags for the Tags field's suggestions; without them the field works as before.
  const [bookTags, setBookTags] = useState<string[]>([]);
  useEffect(() => {
    let current = true;
    listBookTags(bookId).then(
      (tags) => current && setBookTags(tags.map((t) => t.tag)),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [bookId]);
  const working = action.busy;

  const isTransfer = form.type === 'transfer';
  const showCardBox = form.type === 'expense' && form.accountId !== '';
  const categoryKind = categoryKindFor(form.type);
  const offeredCategories = categories.filter((c) => c.kind === categoryKind);
  const destinations = offered.filter((a) => a.id !== form.accountId);

  // The card-total box exists only for an expense with an account; losing either unticks it and
  // leaves the notes as they are.
  const update = (patch: Partial<Form>) =>
    setForm((f) => {
      const next = { ...f, ...patch };
      if (next.cardTotal && (next.type !== 'expense' || next.accountId === '')) next.cardTotal = false;
      return next;
    });

  const setDate = (date: string) =>
    setForm((f) =>
      f.cardTotal ? { ...f, ...followDate({ date, notes: f.notes }, localToday()) } : { ...f, date },
    );

  const setCardTotal = (ticked: boolean) =>
    setForm((f) =>
      ticked
        ? { ...f, cardTotal: true, ...tickCardTotal(f, localToday()) }
        : { ...f, cardTotal: false, notes: untickCardTotal(f.notes) },
    );

  const save = () => {
    if (action.busy) return;
    setError('');
    if (!form.accountId) return setError('Pick an account.');
    if (isTransfer && !form.transferAccountId)
      return setError('Pick a destination account for the transfer.');
    if (isTransfer && form.transferAccountId === form.accountId)
      return setError('Source and destination accounts must differ.');
    const amount = readTransactionAmount(form.amount);
    if (!amount.ok) return setError(amount.reason);
    const amountMinor = amount.value;
    // The date picker can be cleared; a row without a date would drop out of every month.
    if (!form.date) return setError('Pick a date.');
    const notes = form.notes.trim() || null;
    const tags = form.tags.trim() || null;
    const values = {
      date: form.date,
      amountMinor,
      type: form.type,
      accountId: form.accountId,
      transferAccountId: isTransfer ? form.transferAccountId : null,
      categoryId: isTransfer ? null : form.categoryId || null,
      notes,
      tags,
    };
    void action.run(async () => {
      if (row) await updateTransaction(row.id, values);
      else await insertTransaction({ ...values, bookId });
      await onSaved();
      onClose();
    }, 'save');
  };

  const remove = () => {
    if (!row || action.busy) return;
    if (!window.confirm(DELETE_QUESTION)) return;
    void action.run(async () => {
      await softDeleteTransaction(row.id);
      await onSaved();
      onClose();
    }, 'delete');
  };

  // A stored account that is no longer offered stays shown, so the select keeps it.
  const held = (id: string, shown: ReadonlyArray<Account>) => {
    if (id === '' || shown.some((a) => a.id === id)) return null;
    const account = accounts.find((a) => a.id === id);
    return (
      <option value={id} disabled>
        {account ? accountLabel(account) : '(account no longer listed)'}
      </option>
    );
  };
  const unknownCategory =
    !isTransfer && form.categoryId !== '' && !offeredCategories.some((c) => c.id === form.categoryId);

  return (
    <FormDialog
      title={row ? 'Edit transaction' : 'Add transaction'}
      className="quick-add"
      busy={working}
      error={error}
      closeButton
      onSubmit={save}
      onCancel={onClose}
      footer={
        <>
          {row && (
            <Button className="delete-button" disabled={working} onClick={remove}>
              {deleting ? 'Deleting…' : 'Delete'}
            </Button>
          )}
          <Button disabled={working} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="accent" type="submit" disabled={working} aria-busy={saving}>
            {saving ? 'Saving…' : row ? 'Save changes' : 'Save'}
          </Button>
        </>
      }
    >
      <div className="type-buttons" role="group" aria-label="Type">
        {TYPES.map((t) => (
          <button
            key={t.type}
            type="button"
            className="type-button"
            aria-pressed={form.type === t.type}
            onClick={() => update({ type: t.type, categoryId: '' })}
          >
            {t.button}
          </button>
        ))}
      </div>

      <div className="quick-add-grid">
        <InputField
          label="Amount"
          id={ids.amount}
          className="num"
          inputMode="decimal"
          placeholder="e.g. 2845.00"
          autoFocus
          autoComplete="off"
          value={form.amount}
          onChange={(e) => update({ amount: e.target.value })}
        />
        <InputField
          label="Date"
          id={ids.date}
          type="date"
          value={form.date}
          onChange={(e) => setDate(e.target.value)}
        />
      </div>

      <SelectField
        label={isTransfer ? 'From account' : 'Account'}
        id={ids.account}
        value={form.accountId}
        onChange={(e) => {
          setAccountPicked(true);
          update({ accountId: e.target.value });
        }}
      >
        <option value="">Pick an account…</option>
        {held(form.accountId, offered)}
        <AccountOptions accounts={offered} />
      </SelectField>

      {showCardBox && (
        <div className="card-total">
          <div className="check-row">
            <input
              id={ids.card}
              type="checkbox"
              checked={form.cardTotal}
              onChange={(e) => setCardTotal(e.target.checked)}
            />
            <label htmlFor={ids.card}>
              Track this as a <strong>monthly card total</strong>
            </label>
          </div>
          {form.cardTotal && (
            <p className="hint">
              Adds one editable expense for the whole month. Update the amount through the month as the card
              bill grows; the date is pinned to the last day of the month.
            </p>
          )}
        </div>
      )}

      {isTransfer ? (
        <SelectField
          label="To account"
          id={ids.to}
          value={form.transferAccountId}
          onChange={(e) => update({ transferAccountId: e.target.value })}
        >
          <option value="">Pick a destination…</option>
          {held(form.transferAccountId, destinations)}
          <AccountOptions accounts={destinations} />
        </SelectField>
      ) : (
        <SelectField
          label="Category"
          id={ids.category}
          value={form.categoryId}
          onChange={(e) => update({ categoryId: e.target.value })}
        >
          <option value="">(no category)</option>
          {unknownCategory && (
            <option value={form.categoryId} disabled>
              (category no longer listed)
            </option>
          )}
          {offeredCategories.map((c) => (
            <option key={c.id} value={c.id}>
              {c.name}
            </option>
          ))}
        </SelectField>
      )}

      <InputField
        label="Notes"
        id={ids.notes}
        placeholder="e.g. Weekly groceries"
        maxLength={200}
        value={form.notes}
        onChange={(e) => update({ notes: e.target.value })}
      />
      <InputField
        label="Tags"
        id={ids.tags}
        placeholder="food; weekly"
        maxLength={120}
        value={form.tags}
        list={ids.tagList}
        autoComplete="off"
        onChange={(e) => update({ tags: e.target.value })}
      />
      <datalist id={ids.tagList}>
        {tagSuggestions(form.tags, bookTags).map((text) => (
          <option key={text} value={text} />
        ))}
      </datalist>
    </FormDialog>
  );
}
