import { useId } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { accountLabel, InputField, SelectField, type SelectFieldProps } from '../../frame/elements';
import { amountTyping } from '../../frame/money';
import { accountChoices, categoriesByName, NOTES_MAX, TEMPLATE_TYPES, type TemplateInput } from './rules';

export interface TemplateFieldsProps {
  value: TemplateInput;
  onChange(patch: Partial<TemplateInput>): void;
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  /** The field order differs: the add form puts Category second, the dialog after the type. */
  layout: 'form' | 'dialog';
  disabled?: boolean;
  autoFocusAccount?: boolean;
}

/** A selector whose first choice, "—", leaves it unset. */
function Choice({
  choices,
  ...select
}: SelectFieldProps & { choices: ReadonlyArray<{ id: string; label: string }> }) {
  return (
    <SelectField {...select}>
      <option value="">—</option>
      {choices.map((c) => (
        <option key={c.id} value={c.id}>
          {c.label}
        </option>
      ))}
    </SelectField>
  );
}

/** The template's account, category, amount, type, destination and notes fields. */
export function TemplateFields({
  value,
  onChange,
  accounts,
  categories,
  layout,
  disabled = false,
  autoFocusAccount = false,
}: TemplateFieldsProps) {
  const ids = {
    account: useId(),
    category: useId(),
    amount: useId(),
    type: useId(),
    to: useId(),
    notes: useId(),
  };
  const sources = accountChoices(accounts, value.accountId || null);
  const destinations = accountChoices(accounts, value.transferAccountId || null, value.accountId || null);

  const account = (
    <Choice
      key="account"
      label="Account"
      id={ids.account}
      disabled={disabled}
      autoFocus={autoFocusAccount}
      value={value.accountId}
      onChange={(e) => {
        const accountId = e.target.value;
        // The destination cannot be the account the money leaves.
        onChange(
          accountId && accountId === value.transferAccountId
            ? { accountId, transferAccountId: '' }
            : { accountId },
        );
      }}
      choices={sources.map((a) => ({ id: a.id, label: accountLabel(a) }))}
    />
  );
  const category = (
    <Choice
      key="category"
      label="Category"
      id={ids.category}
      disabled={disabled}
      value={value.categoryId}
      onChange={(e) => onChange({ categoryId: e.target.value })}
      choices={categoriesByName(categories).map((c) => ({ id: c.id, label: c.name }))}
    />
  );
  const amount = (
    <InputField
      key="amount"
      label="Amount"
      id={ids.amount}
      fieldClassName="field-amount"
      inputMode="decimal"
      autoComplete="off"
      placeholder="e.g. 5000"
      disabled={disabled}
      value={value.amount}
      onChange={(e) => onChange({ amount: amountTyping(e.target.value) })}
    />
  );
  const type = (
    <SelectField
      key="type"
      label="Type"
      id={ids.type}
      disabled={disabled}
      value={value.type}
      onChange={(e) => onChange({ type: e.target.value })}
    >
      {TEMPLATE_TYPES.map((t) => (
        <option key={t.value} value={t.value}>
          {t.label}
        </option>
      ))}
    </SelectField>
  );
  const to =
    value.type === 'transfer' ? (
      <Choice
        key="to"
        label="To account"
        id={ids.to}
        disabled={disabled}
        value={value.transferAccountId}
        onChange={(e) => onChange({ transferAccountId: e.target.value })}
        choices={destinations.map((a) => ({ id: a.id, label: accountLabel(a) }))}
      />
    ) : null;
  const notes = (
    <InputField
      key="notes"
      label="Notes"
      id={ids.notes}
      fieldClassName="field-notes"
      maxLength={NOTES_MAX}
      placeholder="e.g. Rent, Salary"
      disabled={disabled}
      value={value.notes}
      onChange={(e) => onChange({ notes: e.target.value })}
    />
  );
  return (
    <>
      {layout === 'form'
        ? [account, category, amount, type, to, notes]
        : [account, amount, type, to, category, notes]}
    </>
  );
}
