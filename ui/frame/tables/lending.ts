// The lending table's statements: the only code that reads or writes it. Entries are read with
// their repaid and outstanding amounts, summed from their repayments (tables/lendingRepayment),
// by the lending screens and the overview.
import { getDb } from '../db';
import { rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

export type Direction = 'receivable' | 'payable';

export interface LendingRow {
  id: string;
  bookId: string;
  person: string;
  /** "receivable" (they owe you) or "payable" (you owe them). */
  direction: string;
  principalMinor: number;
  openedDate: string;
  dueDate: string | null;
  accountId: string | null;
  /** "open" or "settled". */
  status: string;
  notes: string | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
  repaidMinor?: number | null;
}

export interface Lending extends LendingRow {
  repaidMinor: number;
  outstandingMinor: number;
}

export interface LendingSummary {
  receivableOutstanding: number;
  payableOutstanding: number;
  receivableCount: number;
  payableCount: number;
  nextDue: { person: string; outstandingMinor: number; dueDate: string } | null;
}

/** An entry is settled once its repayments reach the principal. */
export function settledStatus(principalMinor: number, repaidMinor: number): 'settled' | 'open' {
  return repaidMinor >= principalMinor ? 'settled' : 'open';
}

/** What is still owed: never below 0, however much was repaid. */
export function outstandingOf(principalMinor: number, repaidMinor: number): number {
  return Math.max(0, principalMinor - repaidMinor);
}

/** Repaid defaults to 0. */
export function withAmounts(row: LendingRow): Lending {
  const repaidMinor = row.repaidMinor ?? 0;
  return { ...row, repaidMinor, outstandingMinor: outstandingOf(row.principalMinor, repaidMinor) };
}

export const LENDING_SELECT = `SELECT id, book_id AS bookId, person, direction, principal_minor AS principalMinor,
       opened_date AS openedDate, due_date AS dueDate, account_id AS accountId, status, notes,
       created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt,
       COALESCE((SELECT SUM(r.amount_minor) FROM lending_repayment r
                  WHERE r.lending_id = lending.id), 0) AS repaidMinor
  FROM lending`;

/** The book's live entries: open ones first, then settled, each newest first. */
export async function listLendings(bookId: string): Promise<Lending[]> {
  const db = await getDb();
  const rows = await db.select<LendingRow>(
    `${LENDING_SELECT} WHERE book_id = $1 AND deleted_at IS NULL
      ORDER BY (status = 'settled') ASC, opened_date DESC, created_at DESC`,
    [bookId],
  );
  return rows.map(withAmounts);
}

/** Totals over open entries, and the open entry due first (the first listed among equal dates). */
export function summarizeLendings(entries: readonly Lending[]): LendingSummary {
  const summary: LendingSummary = {
    receivableOutstanding: 0,
    payableOutstanding: 0,
    receivableCount: 0,
    payableCount: 0,
    nextDue: null,
  };
  for (const entry of entries) {
    if (entry.status !== 'open') continue;
    if (entry.direction === 'receivable') {
      summary.receivableOutstanding += entry.outstandingMinor;
      summary.receivableCount += 1;
    } else if (entry.direction === 'payable') {
      summary.payableOutstanding += entry.outstandingMinor;
      summary.payableCount += 1;
    }
    if (entry.dueDate && (!summary.nextDue || entry.dueDate < summary.nextDue.dueDate)) {
      summary.nextDue = {
        person: entry.person,
        outstandingMinor: entry.outstandingMinor,
        dueDate: entry.dueDate,
      };
    }
  }
  return summary;
}

export async function lendingSummary(bookId: string): Promise<LendingSummary> {
  return summarizeLendings(await listLendings(bookId));
}

export interface NewLending {
  id?: string;
  bookId: string;
  person: string;
  direction: Direction;
  principalMinor: number;
  openedDate: string;
  dueDate?: string | null;
  accountId?: string | null;
  notes?: string | null;
}

/** The live entry with its repaid and outstanding amounts, or null when there is none. */
export async function getLending(id: string): Promise<Lending | null> {
  const db = await getDb();
  const rows = await db.select<LendingRow>(`${LENDING_SELECT} WHERE id = $1 AND deleted_at IS NULL`, [id]);
  const [row] = rows;
  return row ? withAmounts(row) : null;
}

/** A new entry is always open. Returns its id. */
export async function insertLending(fields: NewLending, now: number = Date.now()): Promise<string> {
  const id = rowId('lend', fields.id);
  await insert(
    buildInsert(
      'lending',
      [
        ['id', id],
        ['book_id', fields.bookId],
        ['person', fields.person],
        ['direction', fields.direction],
        ['principal_minor', fields.principalMinor],
        ['opened_date', fields.openedDate],
        ['due_date', fields.dueDate ?? null],
        ['account_id', fields.accountId ?? null],
        ['status', 'open'],
        ['notes', fields.notes ?? null],
      ],
      now,
    ),
  );
  return id;
}

/** Marks the entry deleted; its repayments stay stored. */
export async function softDeleteLending(id: string): Promise<void> {
  await softDelete('lending', id);
}

/**
 * Settled when the repayments reach the principal, open otherwise. Reads the entry whether
 * deleted or not; an entry that does not exist is left alone.
 */
export async function recomputeLendingStatus(lendingId: string, now: number = Date.now()): Promise<void> {
  const db = await getDb();
  const [entry] = await db.select<{ principalMinor: number; repaidMinor: number | null }>(
    `SELECT principal_minor AS principalMinor,
            COALESCE((SELECT SUM(r.amount_minor) FROM lending_repayment r
                       WHERE r.lending_id = lending.id), 0) AS repaidMinor
       FROM lending WHERE id = $1`,
    [lendingId],
  );
  if (!entry) return;
  await db.execute('UPDATE lending SET status = $1, updated_at = $2 WHERE id = $3', [
    settledStatus(entry.principalMinor, entry.repaidMinor ?? 0),
    now,
    lendingId,
  ]);
}
