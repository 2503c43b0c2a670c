// The Transactions screen's filter as it stands in the address, so Back, a reload and links from
// other screens (reports, budgets) land on the same rows. Reading never throws: a value that does
// not read is dropped, as if that filter were not set.

const YMD = /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;
const YM = /^\d{4}-(0[1-9]|1[0-2])$/;
const RUPEES = /^\d{1,13}(\.\d{1,2})?$/;
const TYPES = new Set(['income', 'expense', 'transfer', 'investment_in', 'investment_out']);

export interface TransactionsAddress {
  /** "YYYY-MM": the month picker's month. */
  month: string;
  /** "YYYY-MM-DD", inclusive; either may be empty. */
  from: string;
  to: string;
  accountId: string;
  categoryId: string;
  /** The category filter also takes the category's child categories. */
  withChildren: boolean;
  /** Rows with no category. */
  uncategorised: boolean;
  type: string;
  /** Words to find in notes, tags, category and account names. */
  q: string;
  /** One whole tag. */
  tag: string;
  /** Rupees as typed ("1500", "99.50"), compared with the stored positive amount; either may be empty. */
  min: string;
  max: string;
}

export const NO_ADDRESS: TransactionsAddress = {
  month: '',
  from: '',
  to: '',
  accountId: '',
  categoryId: '',
  withChildren: false,
  uncategorised: false,
  type: '',
  q: '',
  tag: '',
  min: '',
  max: '',
};

type TextKey = Exclude<keyof TransactionsAddress, 'withChildren' | 'uncategorised'>;

// Address parameter name and the rule a value must pass, per filter.
const TEXT_PARAMS: ReadonlyArray<readonly [TextKey, string, (v: string) => boolean]> = [
  ['month', 'month', (v) => YM.test(v)],
  ['from', 'from', (v) => YMD.test(v)],
  ['to', 'to', (v) => YMD.test(v)],
  ['accountId', 'account', (v) => v.length <= 64],
  ['categoryId', 'category', (v) => v.length <= 64],
  ['type', 'type', (v) => TYPES.has(v)],
  ['q', 'q', (v) => v.length <= 200],
  ['tag', 'tag', (v) => v.length <= 120],
  ['min', 'min', (v) => RUPEES.test(v)],
  ['max', 'max', (v) => RUPEES.test(v)],
];

export function readTransactionsAddress(params: URLSearchParams): TransactionsAddress {
  const out: TransactionsAddress = { ...NO_ADDRESS };
  for (const [key, name, valid] of TEXT_PARAMS) {
    const value = params.get(name)?.trim() ?? '';
    if (value !== '' && valid(value)) out[key] = value;
  }
  out.withChildren = out.categoryId !== '' && params.get('children') === '1';
  out.uncategorised = out.categoryId === '' && params.get('uncategorised') === '1';
  return out;
}

/** The address's query part ("" or "?…"), unset filters left out. */
export function transactionsSearch(filter: Partial<TransactionsAddress>): string {
  const params = new URLSearchParams();
  for (const [key, name] of TEXT_PARAMS) {
    const value = filter[key];
    if (value) params.set(name, value);
  }
  if (filter.categoryId && filter.withChildren) params.set('children', '1');
  if (!filter.categoryId && filter.uncategorised) params.set('uncategorised', '1');
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}

/** A link to the Transactions screen showing exactly these rows. */
export function transactionsHref(filter: Partial<TransactionsAddress>): string {
  return `/transactions${transactionsSearch(filter)}`;
}
