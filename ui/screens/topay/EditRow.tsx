import { useState } from 'react';
import { Button } from '../../frame/elements';
import { amountField } from '../../frame/money';
import type { ToPayItem } from '../../frame/tables/toPay';

export function EditRow({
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
  const [amount, setAmount] = useState(amountField(item.amountMinor));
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
