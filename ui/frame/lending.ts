// IOU entries with their repaid and outstanding amounts, shared by the lending screens and the
// overview. Writes to the lending tables stay in the lending screen's data module.
import { getDb } from './db';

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

/** Repaid defaults to 0; outstanding never goes below 0, however much was repaid. */
export function withAmounts(row: LendingRow): Lending {
  const repaidMinor = row.repaidMinor ?? 0;
  return { ...row, repaidMinor, outstandingMinor: Math.max(0, row.principalMinor - repaidMinor) };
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
