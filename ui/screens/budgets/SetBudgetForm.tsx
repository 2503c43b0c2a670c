import { useEffect, useId, useRef, useState } from 'react';
import { AddCard, InputField, SelectField } from '../../frame/elements';
import type { Category } from '../../frame/tables/category';
import { monthKeyLabel, readFromMonth } from './rules';

export interface BudgetDraft {
  categoryId: string;
  amount: string;
  /** "YYYY-MM". */
  from: string;
  /** Bumped to bring the form's fields to this draft (a row's "Change"). */
  seq: number;
}

export function SetBudgetForm({
  categories,
  draft,
  busy,
  onSave,
}: {
  /** The categories a budget may be set for. */
  categories: ReadonlyArray<Category>;
  draft: BudgetDraft;
  busy: boolean;
  onSave(fields: { categoryId: string; amount: string; from: string }): Promise<boolean>;
}) {
  const ids = { title: useId(), category: useId(), amount: useId(), from: useId(), note: useId() };
  const [categoryId, setCategoryId] = useState(draft.categoryId);
  const [amount, setAmount] = useState(draft.amount);
  const [from, setFrom] = useState(draft.from);
  const amountRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    setCategoryId(draft.categoryId);
    setAmount(draft.amount);
    setFrom(draft.from);
    if (draft.seq > 0) amountRef.current?.focus();
  }, [draft]);

  const month = readFromMonth(from);
  const chosen = categories.some((c) => c.id === categoryId) ? categoryId : (categories[0]?.id ?? '');

  return (
    <AddCard
      title="Set a budget"
      titleId={ids.title}
      submitLabel="Save budget"
      disabled={chosen === ''}
      busy={busy}
      onSubmit={() =>
        void onSave({ categoryId: chosen, amount, from }).then((saved) => {
          if (saved) setAmount('');
        })
      }
    >
      <p className="budget-form-note" id={ids.note}>
        {setFromNote(month.ok ? monthKeyLabel(month.value) : null)}
      </p>
      <SelectField
        label="Category"
        id={ids.category}
        value={chosen}
        onChange={(e) => setCategoryId(e.target.value)}
      >
        {categories.map((c) => (
          <option key={c.id} value={c.id}>
            {c.name}
          </option>
        ))}
      </SelectField>
      <InputField
        label="Every month ₹"
        id={ids.amount}
        ref={amountRef}
        className="num"
        inputMode="decimal"
        aria-describedby={ids.note}
        placeholder="e.g. 12000"
        value={amount}
        onChange={(e) => setAmount(e.target.value)}
      />
      <InputField
        label="From month"
        id={ids.from}
        type="month"
        value={from}
        onChange={(e) => setFrom(e.target.value)}
      />
    </AddCard>
  );
}

/** What saving does to the months after the one picked, said before it happens. */
function setFromNote(monthLabel: string | null): string {
  return `Applies from ${monthLabel ?? 'the month picked'} on, replacing any change already set for a later month. Stop clears the later ones the same way.`;
}
