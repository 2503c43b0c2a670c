import { useId, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import { utcToday } from '../../frame/dates';
import { AccountOptions, AddCard, InputField, SelectField } from '../../frame/elements';
import { useExclusiveAction } from '../../frame/hooks';
import { insertLending, type Direction } from '../../frame/tables/lending';
import { readPositiveAmount } from './rules';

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

export function AddEntry({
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
    const principal = readPositiveAmount(form.amount, 'Enter a valid amount.');
    if (!principal.ok) {
      setError(principal.reason);
      return;
    }
    const principalMinor = principal.value;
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
    <AddCard
      title="Add an entry"
      submitLabel="Add"
      disabled={!form.person.trim() || !form.amount.trim()}
      busy={adding.busy}
      onSubmit={submit}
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
    </AddCard>
  );
}
