// The kinds a holding can have, in selector order, with the label and the colour token that
// draw its dot, chip and ring slice.

export interface InvestmentKind {
  value: string;
  label: string;
  /** A colour token of tokens.css. */
  token: string;
}

export const INVESTMENT_KINDS: ReadonlyArray<InvestmentKind> = [
  { value: 'equity_mf', label: 'Equity MF', token: 'accent' },
  { value: 'index', label: 'Index', token: 'cat-utils' },
  { value: 'debt', label: 'Debt / FD', token: 'cat-other' },
  { value: 'gold', label: 'Gold', token: 'cat-food' },
  { value: 'crypto', label: 'Crypto', token: 'cat-rent' },
  { value: 'fd', label: 'Fixed deposit', token: 'cat-transit' },
  { value: 'rd', label: 'Recurring deposit', token: 'cat-rd' },
  { value: 'other', label: 'Other', token: 'cat-fun' },
];

export const DEFAULT_INVESTMENT_KIND = 'equity_mf';

function findKind(kind: string): InvestmentKind | undefined {
  return INVESTMENT_KINDS.find((k) => k.value === kind);
}

/** The kind's label; a stored kind outside the table shows as it is. */
export function kindLabel(kind: string): string {
  return findKind(kind)?.label ?? kind;
}

/** The kind's colour as a CSS value; an unknown kind is drawn in the muted ink. */
export function kindColour(kind: string): string {
  return `var(--${findKind(kind)?.token ?? 'ink-4'})`;
}
