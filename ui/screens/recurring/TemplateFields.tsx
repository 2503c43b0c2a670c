import { useId } from 'react';
import type { Account } from '../../frame/accounts';
import type { Category } from '../../frame/categories';
import { accountLabel } from '../../frame/elements';
import {
  accountChoices,
  amountTyping,
  categoriesByName,
  NOTES_MAX,
  TEMPLATE_TYPES,
  type TemplateInput,
} from './rules';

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
    <div className="field" key="account">
      <label className="field-label" htmlFor={ids.account}>
        Account
      </label>
      <select
        id={ids.account}
        className="select"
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
      >
        <option value="">—</option>
        {sources.map((a) => (
          <option key={a.id} value={a.id}>
            {accountLabel(a)}
          </option>
        ))}
      </select>
    </div>
  );
  const category = (
    <div className="field" key="category">
      <label className="field-label" htmlFor={ids.category}>
        Category
      </label>
      <select
        id={ids.category}
        className="select"
        disabled={disabled}
        value={value.categoryId}
        onChange={(e) => onChange({ categoryId: e.target.value })}
      >
        <option value="">—</option>
        {categoriesByName(categories).map((c) => (
          <option key={c.id} value={c.id}>
            {c.name}
          </option>
        ))}
      </select>
    </div>
  );
  const amount = (
    <div className="field field-amount" key="amount">
      <label className="field-label" htmlFor={ids.amount}>
        Amount
      </label>
      <input
        id={ids.amount}
        className="input"
        inputMode="decimal"
        autoComplete="off"
        placeholder="e.g. 5000"
        disabled={disabled}
        value={value.amount}
        onChange={(e) => onChange({ amount: amountTyping(e.target.value) })}
      />
    </div>
  );
  const type = (
    <div className="field" key="type">
      <label className="field-label" htmlFor={ids.type}>
        Type
      </label>
      <select
        id={ids.type}
        className="select"
        disabled={disabled}
        value={value.type}
        onChange={(e) => onChange({ type: e.target.value })}
      >
        {TEMPLATE_TYPES.map((t) => (
          <option key={t.value} value={t.value}>
            {t.label}
          </option>
        ))}
      </select>
    </div>
  );
  const to =
    value.type === 'transfer' ? (
      <div className="field" key="to">
        <label className="field-label" htmlFor={ids.to}>
          To account
        </label>
        <select
          id={ids.to}
          className="select"
          disabled={disabled}
          value={value.transferAccountId}
          onChange={(e) => onChange({ transferAccountId: e.target.value })}
        >
          <option value="">—</option>
          {destinations.map((a) => (
            <option key={a.id} value={a.id}>
              {accountLabel(a)}
            </option>
          ))}
        </select>
      </div>
    ) : null;
  const notes = (
    <div className="field field-notes" key="notes">
      <label className="field-label" htmlFor={ids.notes}>
        Notes
      </label>
      <input
        id={ids.notes}
        className="input"
        maxLength={NOTES_MAX}
        placeholder="e.g. Rent, Salary"
        disabled={disabled}
        value={value.notes}
        onChange={(e) => onChange({ notes: e.target.value })}
      />
    </div>
  );
  return (
    <>
      {layout === 'form'
        ? [account, category, amount, type, to, notes]
        : [account, amount, type, to, category, notes]}
    </>
  );
}
