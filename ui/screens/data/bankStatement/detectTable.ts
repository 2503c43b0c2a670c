// Finding the table inside a statement file: banks put the account holder, the account number and
// an opening balance above the header, and totals or a closing balance below the last row.
import { csvRecord } from '../../../frame/csv';
import { looksLikeDate } from './parseDate';

export interface StatementRow {
  /** The row's line in the file, counting from 1. */
  line: number;
  record: Record<string, string>;
}

export interface StatementTable {
  headers: string[];
  /** Line of the header row, counting from 1. */
  headerLine: number;
  rows: StatementRow[];
}

const HEADER_SEARCH = 100;

/** A header cell as letters and digits only, lower case: "Withdrawal Amt. (INR)" → "withdrawalamtinr". */
export function headerKey(header: string): string {
  return header.toLowerCase().replace(/[^a-z0-9]/g, '');
}

/** "Date", "Txn Date", "Value Dt": a header that names the day of a row. */
export const isDateHeaderKey = (key: string) => key.endsWith('date') || key.endsWith('dt');
const isAmountHeader = (key: string) =>
  /^(amount|debit|credit|withdrawal|deposit|dr|cr)/.test(key) || key.startsWith('amount');

const isBlankRow = (cells: ReadonlyArray<string>) => cells.every((c) => c.trim() === '');

/** The index of the header row: the first that names a date column and an amount column. */
export function findHeaderRow(rows: ReadonlyArray<ReadonlyArray<string>>): number {
  const limit = Math.min(rows.length, HEADER_SEARCH);
  for (let i = 0; i < limit; i++) {
    const keys = (rows[i] ?? []).map(headerKey);
    if (keys.some(isDateHeaderKey) && keys.some(isAmountHeader)) return i;
  }
  const first = rows.findIndex((r) => !isBlankRow(r));
  return first < 0 ? 0 : first;
}

/** The header row and every non-blank row below it; null when the file holds no rows at all. */
export function detectTable(rows: ReadonlyArray<ReadonlyArray<string>>): StatementTable | null {
  if (rows.every(isBlankRow)) return null;
  const headerIndex = findHeaderRow(rows);
  const headers = [...(rows[headerIndex] ?? [])];
  const body: StatementRow[] = [];
  for (let i = headerIndex + 1; i < rows.length; i++) {
    const cells = rows[i] ?? [];
    if (!isBlankRow(cells)) body.push({ line: i + 1, record: csvRecord(headers, cells) });
  }
  return { headers, headerLine: headerIndex + 1, rows: body };
}

export interface Trimmed {
  rows: StatementRow[];
  /** Rows dropped above the first dated row and below the last one. */
  above: number;
  below: number;
}

/**
 * Drops the rows before the first and after the last whose date cell reads as a day: opening
 * balances, totals and closing lines. Undated rows between two dated ones stay, to be reported.
 */
export function trimUndated(rows: ReadonlyArray<StatementRow>, dateHeader: string | null): Trimmed {
  if (dateHeader === null) return { rows: [...rows], above: 0, below: 0 };
  const dated = (r: StatementRow) => looksLikeDate(r.record[dateHeader] ?? '');
  const first = rows.findIndex(dated);
  if (first < 0) return { rows: [...rows], above: 0, below: 0 };
  let last = rows.length - 1;
  while (last > first && !dated(rows[last] as StatementRow)) last--;
  return { rows: rows.slice(first, last + 1), above: first, below: rows.length - 1 - last };
}

const BALANCE_LINE = /\b(opening|closing) balance\b|\bbalance (b\/f|c\/f|brought forward|carried forward)\b/i;

/**
 * Drops dated rows that only state a balance ("Opening Balance" with no amount): they are the
 * bank's bookkeeping, not movements. `amountHeaders` are the mapped amount columns.
 */
export function dropBalanceLines(
  rows: ReadonlyArray<StatementRow>,
  amountHeaders: ReadonlyArray<string>,
): { rows: StatementRow[]; dropped: number } {
  const kept = rows.filter((r) => {
    const cells = Object.values(r.record);
    const noAmount =
      amountHeaders.length > 0 && amountHeaders.every((h) => (r.record[h] ?? '').trim() === '');
    return !(noAmount && cells.some((c) => BALANCE_LINE.test(c)));
  });
  return { rows: kept, dropped: rows.length - kept.length };
}
