// How the columns of an arbitrary CSV file become transactions: the seven targets, the automatic
// mapping of a Varnel export, and the reading of one record with the first failure as its reason.
import { accountLabel } from '../../frame/elements/accountLabel';
import { cleanAmountText, paise, readDecimal, rupeesToPaise } from '../../frame/money';
import { errorText } from '../../frame/errors';
import type { TransactionType } from '../../frame/transactions';

export const SKIP = '__skip__';

export type Target = 'date' | 'amount' | 'type' | 'account' | 'category' | 'notes' | 'id';

export const TARGETS: ReadonlyArray<{ target: Target; label: string; required: boolean }> = [
  { target: 'date', label: 'Date (YYYY-MM-DD)', required: true },
  { target: 'amount', label: 'Amount (₹ or paise)', required: true },
  { target: 'type', label: 'Type', required: false },
  { target: 'account', label: 'Account (name or id)', required: false },
  { target: 'category', label: 'Category (name or id)', required: false },
  { target: 'notes', label: 'Notes', required: false },
  { target: 'id', label: 'Existing id (for round-trip)', required: false },
];

/** For each target, the header text it reads, or `SKIP`. */
export type ColumnMapping = Record<Target, string>;

const AUTO_TARGET: ReadonlyMap<string, Target> = new Map([
  ['id', 'id'],
  ['date', 'date'],
  ['type', 'type'],
  ['amount_paise', 'amount'],
  ['amount_inr', 'amount'],
  ['account_id', 'account'],
  ['category_id', 'category'],
  ['notes', 'notes'],
]);

export const TRANSACTION_TYPES: ReadonlyArray<TransactionType> = [
  'expense',
  'income',
  'transfer',
  'investment_in',
  'investment_out',
];

const TYPE_WORDS: ReadonlyMap<string, TransactionType> = new Map<string, TransactionType>([
  ...TRANSACTION_TYPES.map((t) => [t, t] as const),
  ['debit', 'expense'],
  ['withdrawal', 'expense'],
  ['credit', 'income'],
  ['deposit', 'income'],
]);

export function emptyMapping(): ColumnMapping {
  return { date: SKIP, amount: SKIP, type: SKIP, account: SKIP, category: SKIP, notes: SKIP, id: SKIP };
}

/** Headers in file order; the first header that names a target takes it. */
export function autoMap(headers: ReadonlyArray<string>): ColumnMapping {
  const mapping = emptyMapping();
  for (const header of headers) {
    const target = AUTO_TARGET.get(header.trim().toLowerCase());
    if (target && mapping[target] === SKIP) mapping[target] = header;
  }
  return mapping;
}

export interface Named {
  id: string;
  name: string;
}

/** Every entry under its id, its id lower-cased and its trimmed lower-cased name; later wins. */
export function lookupIndex(entries: ReadonlyArray<Named>): Map<string, string> {
  const index = new Map<string, string>();
  for (const e of entries) {
    index.set(e.id, e.id);
    index.set(e.id.toLowerCase(), e.id);
    index.set(e.name.trim().toLowerCase(), e.id);
  }
  return index;
}

export interface ImportContext {
  mapping: ColumnMapping;
  accounts: Map<string, string>;
  categories: Map<string, string>;
  /** '' when no default account is chosen. */
  defaultAccountId: string;
  defaultType: TransactionType;
}

export interface CsvTransaction {
  id?: string;
  date: string;
  amountMinor: number;
  type: TransactionType;
  accountId: string;
  categoryId: string | null;
  notes: string | null;
}

export type RowResult = { ok: true; value: CsvTransaction } | { ok: false; reason: string };

const DATE = /^\d{4}-\d{2}-\d{2}$/;

function field(record: Record<string, string>, header: string): string | null {
  return header === SKIP ? null : (record[header] ?? '');
}

const fail = (reason: string): RowResult => ({ ok: false, reason });

function readAmount(text: string, header: string): number | string {
  const lower = header.toLowerCase();
  if (lower.includes('paise') || lower.includes('minor')) {
    const value = readDecimal(text);
    if (!Number.isInteger(value)) return `paise must be integer; got "${text}"`;
    try {
      return paise(Math.abs(value));
    } catch (e) {
      return errorText(e);
    }
  }
  const value = readDecimal(cleanAmountText(text));
  if (!Number.isFinite(value)) return `bad amount "${text}"`;
  try {
    return rupeesToPaise(Math.abs(value));
  } catch (e) {
    return errorText(e);
  }
}

function lookUp(index: Map<string, string>, raw: string | null): string | undefined {
  const key = raw?.trim().toLowerCase();
  return key ? index.get(key) : undefined;
}

/** One record as a transaction to write, or the first reason it cannot be one. */
export function csvRowToTransaction(record: Record<string, string>, ctx: ImportContext): RowResult {
  const { mapping } = ctx;
  const rawDate = field(record, mapping.date) ?? '';
  const date = rawDate.trim();
  if (!DATE.test(date)) return fail(`bad date "${rawDate}"; expected YYYY-MM-DD`);

  const amountText = (field(record, mapping.amount) ?? '').trim();
  if (amountText === '') return fail('amount missing');
  const amount = readAmount(amountText, mapping.amount);
  if (typeof amount === 'string') return fail(amount);
  if (amount === 0) return fail('amount is zero');

  let type = ctx.defaultType;
  const typeText = field(record, mapping.type);
  if (typeText !== null) {
    const word = TYPE_WORDS.get(typeText.trim().toLowerCase());
    if (word) type = word;
  } else if (readDecimal(cleanAmountText(amountText)) < 0) {
    type = 'expense';
  }

  const accountId = lookUp(ctx.accounts, field(record, mapping.account)) ?? ctx.defaultAccountId;
  if (!accountId) return fail('no account; pick a default or map an Account column');
  const categoryId = lookUp(ctx.categories, field(record, mapping.category)) ?? null;

  const notes = field(record, mapping.notes)?.trim() || null;
  const id = field(record, mapping.id)?.trim() || undefined;
  return {
    ok: true,
    value: { ...(id ? { id } : {}), date, amountMinor: amount, type, accountId, categoryId, notes },
  };
}

export interface Validation {
  valid: CsvTransaction[];
  /** Line numbers count the header as line 1. */
  invalid: { line: number; reason: string }[];
}

export function validateRecords(
  records: ReadonlyArray<Record<string, string>>,
  ctx: ImportContext,
): Validation {
  const valid: CsvTransaction[] = [];
  const invalid: Validation['invalid'] = [];
  records.forEach((record, i) => {
    const result = csvRowToTransaction(record, ctx);
    if (result.ok) valid.push(result.value);
    else invalid.push({ line: i + 2, reason: result.reason });
  });
  return { valid, invalid };
}

export const INVALID_SHOWN = 50;

/** The lines of "Show invalid rows": the first 50, then how many more there are. */
export function invalidLines(invalid: Validation['invalid']): string[] {
  const lines = invalid.slice(0, INVALID_SHOWN).map((r) => `line ${r.line}: ${r.reason}`);
  if (invalid.length > INVALID_SHOWN) lines.push(`… and ${invalid.length - INVALID_SHOWN} more`);
  return lines;
}

/** The accounts a default may be chosen from: not archived, labelled as everywhere else. */
export function defaultAccountChoices(
  accounts: ReadonlyArray<{ id: string; name: string; kind: string; archived: number }>,
): { id: string; label: string }[] {
  return accounts.filter((a) => !a.archived).map((a) => ({ id: a.id, label: accountLabel(a) }));
}
