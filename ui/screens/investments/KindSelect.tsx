import { INVESTMENT_KINDS } from './kinds';

export interface KindSelectProps {
  id: string;
  value: string;
  onChange(kind: string): void;
  disabled?: boolean;
}

/** The kind selector; a stored kind outside the table stays selectable under its raw value. */
export function KindSelect({ id, value, onChange, disabled }: KindSelectProps) {
  const known = INVESTMENT_KINDS.some((k) => k.value === value);
  return (
    <select
      id={id}
      className="select"
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(e.target.value)}
    >
      {INVESTMENT_KINDS.map((k) => (
        <option key={k.value} value={k.value}>
          {k.label}
        </option>
      ))}
      {!known && <option value={value}>{value}</option>}
    </select>
  );
}
