// What an import will do with each valid row: write it, or leave it out as a likely repeat of a
// row the book already has. The user's own tick wins over the guess.
import { accountSign } from '../../../frame/tables/transaction';
import type { CsvTransaction } from '../csvMapping';
import { findDuplicates, shiftDate, type Existing } from './duplicates';

export interface DayRange {
  from: string;
  to: string;
}

/**
 * For each account the rows without an id go to, the days its existing rows must be read for:
 * the statement's first day − 1 to its last day + 1. Rows with an id are matched by id instead.
 */
export function accountRanges(rows: ReadonlyArray<CsvTransaction>): Map<string, DayRange> {
  const ranges = new Map<string, DayRange>();
  for (const row of rows) {
    if (row.id) continue;
    const r = ranges.get(row.accountId);
    if (!r) ranges.set(row.accountId, { from: row.date, to: row.date });
    else {
      if (row.date < r.from) r.from = row.date;
      if (row.date > r.to) r.to = row.date;
    }
  }
  for (const r of ranges.values()) {
    r.from = shiftDate(r.from, -1);
    r.to = shiftDate(r.to, 1);
  }
  return ranges;
}

/** A stable text of the ranges, so the existing rows are read again only when it changes. */
export function rangesKey(ranges: ReadonlyMap<string, DayRange>): string {
  return [...ranges].map(([a, r]) => `${a}:${r.from}:${r.to}`).join('|');
}

/** For each row, the existing row it repeats (matched within its own account), or null. */
export function matchRows(
  rows: ReadonlyArray<CsvTransaction>,
  existing: ReadonlyMap<string, ReadonlyArray<Existing>>,
): (Existing | null)[] {
  const out: (Existing | null)[] = rows.map(() => null);
  const byAccount = new Map<string, number[]>();
  rows.forEach((row, i) => {
    if (row.id) return;
    const list = byAccount.get(row.accountId);
    if (list) list.push(i);
    else byAccount.set(row.accountId, [i]);
  });
  for (const [accountId, indexes] of byAccount) {
    const incoming = indexes.map((i) => {
      const row = rows[i] as CsvTransaction;
      return { date: row.date, signedMinor: accountSign(row.type) * row.amountMinor, notes: row.notes };
    });
    const found = findDuplicates(incoming, existing.get(accountId) ?? []);
    indexes.forEach((rowIndex, k) => {
      out[rowIndex] = found[k] ?? null;
    });
  }
  return out;
}

export interface PreviewRow {
  line: number;
  row: CsvTransaction;
  match: Existing | null;
  skip: boolean;
}

/** Every valid row with its match and whether it is left out; `choices` holds the user's ticks by line. */
export function previewRows(
  rows: ReadonlyArray<CsvTransaction>,
  lines: ReadonlyArray<number>,
  matches: ReadonlyArray<Existing | null>,
  choices: ReadonlyMap<number, boolean>,
): PreviewRow[] {
  return rows.map((row, i) => {
    const line = lines[i] ?? i + 2;
    const match = matches[i] ?? null;
    return { line, row, match, skip: choices.get(line) ?? match !== null };
  });
}
