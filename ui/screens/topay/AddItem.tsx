import { useId, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import { AddCard, Button, InputField, SelectField } from '../../frame/elements';
import type { Loan } from '../../frame/tables/loan';
import { amountField } from '../../frame/money';
import { sourceOf } from './rules';

export function AddItem({
  loaded,
  copying,
  onCopy,
  onAdd,
}: {
  loaded: { cards: Account[]; loans: Loan[] } | null;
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
      setAmount(loan ? amountField(loan.emiMinor) : '');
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
    <AddCard
      head={
        <div className="topay-add-head">
          <h2 className="card-title">Add an item</h2>
          <Button size="small" disabled={copying} aria-busy={copying} onClick={onCopy}>
            ⟳ Copy last month's list
          </Button>
        </div>
      }
      submitLabel="Add"
      disabled={!name.trim()}
      onSubmit={() => void submit()}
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
    </AddCard>
  );
}
