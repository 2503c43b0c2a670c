// The Transactions screen's rules that need no database: paging and the count line, how a row
// is drawn, the amount check and the running balance.
import { fmtINR, readAmount, type Read } from '../../frame/money';
import {
  accountSign,
  TRANSACTION_PAGE_SIZE,
  type Transaction,
  type TransactionType,
} from '../../frame/tables/transaction';

export type Tone = 'default' | 'positive' | 'negative';

export interface TypeMeta {
  type: TransactionType;
  button: string;
  filterLabel: string;
  chip: string;
  tone: Tone;
  /** +1 shows "+", −1 shows the amount negative, 0 shows it without a sign. */
  sign: 1 | -1 | 0;
}

/** The shown sign: the account sign, except that a transfer shows its amount unsigned. */
export function shownSign(type: string): 1 | -1 | 0 {
  return type === 'transfer' ? 0 : accountSign(type);
}

/** In the order of the form's type buttons. */
export const TYPES: ReadonlyArray<TypeMeta> = (
  [
    { type: 'expense', button: 'Expense', filterLabel: 'expense', chip: 'expense', tone: 'negative' },
    { type: 'income', button: 'Income', filterLabel: 'income', chip: 'income', tone: 'positive' },
    { type: 'transfer', button: 'Transfer', filterLabel: 'transfer', chip: 'transfer', tone: 'default' },
    { type: 'investment_out', button: 'Invest', filterLabel: 'sip / inv', chip: 'invest', tone: 'negative' },
    { type: 'investment_in', button: 'Withdraw', filterLabel: 'inv in', chip: 'withdraw', tone: 'positive' },
  ] as const
).map((t) => ({ ...t, sign: shownSign(t.type) }));

export const TYPE_FILTER_ORDER: ReadonlyArray<TransactionType> = [
  'income',
  'expense',
  'transfer',
  'investment_in',
  'investment_out',
];

export function typeMeta(type: string): TypeMeta | undefined {
  return TYPES.find((t) => t.type === type);
}

/** The category kind offered for a transaction type; none for a transfer. */
export function categoryKindFor(type: string): string | null {
  if (type === 'income') return 'income';
  if (type === 'expense') return 'expense';
  if (type === 'investment_in' || type === 'investment_out') return 'investment';
  return null;
}

export function pageCount(count: number): number {
  return Math.max(1, Math.ceil(count / TRANSACTION_PAGE_SIZE));
}

/** "37 transactions · page 1 of 1". */
export function countLine(count: number, page: number, pages: number): string {
  return `${count} ${count === 1 ? 'transaction' : 'transactions'} · page ${page} of ${pages}`;
}

/** Why a list of transfers alone shows no total. */
export const TRANSFERS_TOTAL_NOTE = 'Transfers move money between accounts';

/**
 * "Total −₹48,210.00", what the rows move the book by; "Total —" for transfers alone, which move
 * nothing in or out of it.
 */
export function totalText(totalMinor: number, filters: { type?: string | null }): string {
  if (filters.type === 'transfer') return 'Total —';
  // A stored amount beyond exact paise makes the sum no figure to show.
  if (!Number.isSafeInteger(totalMinor)) return 'Total: Unreadable amount';
  return `Total ${fmtINR(totalMinor, { dec: 2 })}`;
}

/** Signed amount as the list shows it: +, − or unsigned for a transfer. */
export function shownAmount(row: Pick<Transaction, 'type' | 'amountMinor'>): number {
  return shownSign(row.type) === -1 ? -row.amountMinor : row.amountMinor;
}

/** The typed amount in paise, or the message the form shows. */
export function readTransactionAmount(typed: string): Read<number> {
  return readAmount(typed, {
    blank: 'Enter an amount.',
    sign: 'positive',
    wholePaisa: true,
    refusal: `Amount must be a positive number; got "${typed}".`,
  });
}

/**
 * The category filter's choices: the live categories, and the one filtered by when it was
 * deleted ("Food (deleted)", last), so the drop-down names the filter a drill-down set.
 */
export function categoryFilterChoices(
  live: ReadonlyArray<{ id: string; name: string }>,
  all: ReadonlyArray<{ id: string; name: string; deletedAt: number | null }>,
  chosenId: string,
): Array<{ id: string; label: string }> {
  const choices = live.map((c) => ({ id: c.id, label: c.name }));
  const deleted = all.find((c) => c.id === chosenId && c.deletedAt !== null);
  if (deleted && !live.some((c) => c.id === chosenId))
    choices.push({ id: deleted.id, label: `${deleted.name} (deleted)` });
  return choices;
}
