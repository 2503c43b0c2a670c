// How the columns of an arbitrary CSV file become transactions: the seven targets, the automatic
// mapping of a Varnel export, and the reading of one record with the first failure as its reason.
import { accountLabel } from '../../frame/elements/accountLabel';
import { readDecimal, TOO_LARGE } from '../../frame/money';
import type { TransactionType } from '../../frame/tables/transaction';
import { ruleFor, type RuleBook } from './bankStatement/categoryRules';
import { headerKey, isDateHeaderKey } from './bankStatement/detectTable';
import { parseAmount, parseDebitCredit, type AmountResult } from './bankStatement/parseAmount';
import { parseDate, type DateOrder } from './bankStatement/parseDate';

export const SKIP = '__skip__';

export type Target =
  'date' | 'amount' | 'debit' | 'credit' | 'type' | 'account' | 'category' | 'notes' | 'id';

export const TARGETS: ReadonlyArray<{ target: Target; label: string; required: boolean }> = [
  { target: 'date', label: 'Date (YYYY-MM-DD)', required: true },
  { target: 'amount', label: 'Amount (₹ or paise)', required: true },
  { target: 'debit', label: 'Debit / Withdrawal', required: false },
  { target: 'credit', label: 'Credit / Deposit', required: false },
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
  ['dr', 'expense'],
  ['cr', 'income'],
]);

export function emptyMapping(): ColumnMapping {
  return {
    date: SKIP,
    amount: SKIP,
    debit: SKIP,
    credit: SKIP,
    type: SKIP,
    account: SKIP,
    category: SKIP,
    notes: SKIP,
    id: SKIP,
  };
}

// How banks name their columns, read from the header's letters and digits only.
function statementTarget(key: string): Target | null {
  if (isDateHeaderKey(key)) return 'date';
  if (/^(debit|withdrawal|dr$|drinr)/.test(key)) return 'debit';
  if (/^(credit|deposit|cr$|crinr)/.test(key)) return 'credit';
  if (key.startsWith('amount') || key === 'transactionamount' || key === 'txnamount') return 'amount';
  if (
    /^(description|narration|particulars|details|remarks|transactiondetails|transactionremarks)/.test(key)
  ) {
    return 'notes';
  }
  if (key === 'drcr' || key === 'crdr' || key === 'transactiontype' || key === 'txntype') return 'type';
  return null;
}

/** Whether a header is a running balance, which an import reads past. */
export function isBalanceHeader(header: string): boolean {
  return /balance/.test(headerKey(header));
}

/**
 * Headers in file order; the first header that names a target takes it. The exact names of a
 * Varnel export come first, then the names banks use for the targets still open. An Amount column
 * and a Debit / Credit pair exclude each other: the pair wins, being the plainer reading.
 */
export function autoMap(headers: ReadonlyArray<string>): ColumnMapping {
  const mapping = emptyMapping();
  for (const header of headers) {
    const target = AUTO_TARGET.get(header.trim().toLowerCase());
    if (target && mapping[target] === SKIP) mapping[target] = header;
  }
  const exact = { ...mapping };
  for (const header of headers) {
    if (isBalanceHeader(header)) continue;
    const target = statementTarget(headerKey(header));
    if (target && mapping[target] === SKIP && exact[target] === SKIP) mapping[target] = header;
  }
  if (exact.amount === SKIP && mapping.debit !== SKIP && mapping.credit !== SKIP) mapping.amount = SKIP;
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
  /** How a day written as 05/04/2026 is read; day first unless said otherwise. */
  dateOrder?: DateOrder;
  /** Categories for rows whose file names none. */
  rules?: RuleBook;
}

export interface CsvTransaction {
  id?: string;
  date: string;
  amountMinor: number;
  type: TransactionType;
  accountId: string;
  categoryId: string | null;
  notes: string | null;
  /** The rule that chose the category, when one did. */
  rule?: string;
}

export type RowResult = { ok: true; value: CsvTransaction } | { ok: false; reason: string };

function field(record: Record<string, string>, header: string): string | null {
  return header === SKIP ? null : (record[header] ?? '');
}

const fail = (reason: string): RowResult => ({ ok: false, reason });

function readPaise(text: string): AmountResult {
  const value = readDecimal(text);
  if (!Number.isInteger(value)) return { ok: false, reason: `paise must be integer; got "${text}"` };
  if (!Number.isSafeInteger(value)) return { ok: false, reason: TOO_LARGE };
  return { ok: true, minor: Math.abs(value), direction: value < 0 ? 'out' : null };
}

/** The amount from the Amount column, or else from the Debit / Credit pair; a reason when none reads. */
function readAmount(record: Record<string, string>, mapping: ColumnMapping): AmountResult {
  if (mapping.amount !== SKIP || (mapping.debit === SKIP && mapping.credit === SKIP)) {
    const text = (field(record, mapping.amount) ?? '').trim();
    if (text === '') return { ok: false, reason: 'amount missing' };
    const lower = mapping.amount.toLowerCase();
    if (lower.includes('paise') || lower.includes('minor')) return readPaise(text);
    return parseAmount(text);
  }
  return parseDebitCredit(field(record, mapping.debit) ?? '', field(record, mapping.credit) ?? '');
}

function lookUp(index: Map<string, string>, raw: string | null): string | undefined {
  const key = raw?.trim().toLowerCase();
  return key ? index.get(key) : undefined;
}

/** One record as a transaction to write, or the first reason it cannot be one. */
export function csvRowToTransaction(record: Record<string, string>, ctx: ImportContext): RowResult {
  const { mapping } = ctx;
  const day = parseDate(field(record, mapping.date) ?? '', ctx.dateOrder);
  if (!day.ok) return fail(day.reason);
  const { date } = day;

  const amount = readAmount(record, mapping);
  if (!amount.ok) return fail(amount.reason);
  if (amount.minor === 0) return fail('amount is zero');

  let type = ctx.defaultType;
  const typeText = field(record, mapping.type);
  if (typeText !== null) {
    const word = TYPE_WORDS.get(typeText.trim().toLowerCase());
    if (word) type = word;
  } else if (amount.direction === 'out') {
    type = 'expense';
  } else if (amount.direction === 'in') {
    type = 'income';
  }

  const accountId = lookUp(ctx.accounts, field(record, mapping.account)) ?? ctx.defaultAccountId;
  if (!accountId) return fail('no account; pick a default or map an Account column');
  const notes = field(record, mapping.notes)?.trim() || null;
  const named = lookUp(ctx.categories, field(record, mapping.category));
  const rule = named || !ctx.rules ? null : ruleFor(ctx.rules, notes);
  const categoryId = named ?? rule?.categoryId ?? null;

  const id = field(record, mapping.id)?.trim() || undefined;
  return {
    ok: true,
    value: {
      ...(id ? { id } : {}),
      date,
      amountMinor: amount.minor,
      type,
      accountId,
      categoryId,
      notes,
      ...(rule ? { rule: rule.pattern } : {}),
    },
  };
}

export interface Validation {
  valid: CsvTransaction[];
  /** The line of each valid record, in the same order. */
  validLines: number[];
  /** Line numbers count the header as line 1. */
  invalid: { line: number; reason: string }[];
}

/** `lineOf(i)` is record i's line in the file; by default the header is line 1 and records follow it. */
export function validateRecords(
  records: ReadonlyArray<Record<string, string>>,
  ctx: ImportContext,
  lineOf: (index: number) => number = (i) => i + 2,
): Validation {
  const valid: CsvTransaction[] = [];
  const validLines: number[] = [];
  const invalid: Validation['invalid'] = [];
  records.forEach((record, i) => {
    const result = csvRowToTransaction(record, ctx);
    if (result.ok) {
      valid.push(result.value);
      validLines.push(lineOf(i));
    } else {
      invalid.push({ line: lineOf(i), reason: result.reason });
    }
  });
  return { valid, validLines, invalid };
}

/** Whether the mapping names a date and an amount, as one column or as a Debit / Credit pair. */
export function amountAndDateMapped(mapping: ColumnMapping): boolean {
  return (
    mapping.date !== SKIP && (mapping.amount !== SKIP || mapping.debit !== SKIP || mapping.credit !== SKIP)
  );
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
