import { useId } from 'react';
import { localToday } from '../../frame/dates';
import { cleanAmountText } from '../../frame/money';
import { PERIOD_LABELS, presetRange, type PeriodPreset } from '../../frame/periods';
import type { TransactionsAddress } from '../../frame/transactionsAddress';
import { DATE_PRESETS, presetShown } from './datePresets';
import { useDebouncedField, type PendingTyping } from './useDebouncedField';

const RUPEES = /^\d{1,13}(\.\d{1,2})?$/;

function AmountBound({
  label,
  placeholder,
  value,
  onApply,
  typing,
}: {
  label: string;
  placeholder: string;
  value: string;
  onApply(rupees: string): void;
  typing: PendingTyping;
}) {
  const field = useDebouncedField(
    value,
    (text) => {
      const clean = cleanAmountText(text);
      if (clean === '' || RUPEES.test(clean)) onApply(clean);
    },
    cleanAmountText,
    typing,
  );
  const clean = cleanAmountText(field.text);
  const invalid = clean !== '' && !RUPEES.test(clean);
  return (
    <input
      className="input input-small amount-bound num"
      aria-label={label}
      placeholder={placeholder}
      inputMode="decimal"
      value={field.text}
      aria-invalid={invalid}
      title={invalid ? 'Enter rupees, like 1500 or 99.50' : undefined}
      onChange={(e) => field.onChange(e.target.value)}
      onBlur={field.flush}
      onKeyDown={(e) => {
        if (e.key === 'Enter') field.flush();
      }}
    />
  );
}

/** Search words, amount bounds and a date range with presets: the second row of the filter bar. */
export function SearchFields({
  address,
  change,
  typing,
}: {
  address: TransactionsAddress;
  change(patch: Partial<TransactionsAddress>, options?: { replace?: boolean; typed?: boolean }): void;
  /** Dropped whenever the filter is written from elsewhere. */
  typing: PendingTyping;
}) {
  const typed = { replace: true, typed: true };
  const search = useDebouncedField(address.q, (q) => change({ q }, typed), undefined, typing);
  const today = localToday();
  const ids = { from: useId(), to: useId() };
  return (
    <div className="filter-group search-fields">
      <input
        type="search"
        className="input input-small search-input"
        aria-label="Search"
        placeholder="Search notes, tags, categories, accounts"
        maxLength={200}
        value={search.text}
        onChange={(e) => search.onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') search.flush();
        }}
      />
      <AmountBound
        label="Minimum amount"
        placeholder="Min ₹"
        value={address.min}
        onApply={(min) => change({ min }, typed)}
        typing={typing}
      />
      <span aria-hidden="true">–</span>
      <AmountBound
        label="Maximum amount"
        placeholder="Max ₹"
        value={address.max}
        onApply={(max) => change({ max }, typed)}
        typing={typing}
      />
      <label className="inline-label" htmlFor={ids.from}>
        From
      </label>
      <input
        id={ids.from}
        type="date"
        className="input input-small"
        value={address.from}
        onChange={(e) => change({ from: e.target.value, month: '' })}
      />
      <label className="inline-label" htmlFor={ids.to}>
        To
      </label>
      <input
        id={ids.to}
        type="date"
        className="input input-small"
        value={address.to}
        onChange={(e) => change({ to: e.target.value, month: '' })}
      />
      <select
        className="select select-small"
        aria-label="Dates"
        value={presetShown(address, today)}
        onChange={(e) => {
          const preset = e.target.value as PeriodPreset | '';
          if (preset === '') return;
          const range = presetRange(preset, today);
          change({ from: range.from, to: range.to, month: '' });
        }}
      >
        <option value="">Date range…</option>
        {DATE_PRESETS.map((p) => (
          <option key={p} value={p}>
            {PERIOD_LABELS[p]}
          </option>
        ))}
      </select>
    </div>
  );
}
