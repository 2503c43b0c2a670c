// The budget table's statements: the only code that reads or writes it. A row is a change of one
// category's monthly budget from its month on; amount_minor NULL ends the budget from that month.
// One live row per category and month: writing a month again replaces its amount, and writing or
// stopping from a month clears the changes after it.
import { getDb } from '../db';
import { rowId } from '../statements';

export interface BudgetChangeRow {
  categoryId: string;
  /** "YYYY-MM". */
  month: string;
  amountMinor: number | null;
  updatedAt: number;
}

export const BUDGET_CHANGES_SQL = `SELECT category_id AS categoryId, month, amount_minor AS amountMinor,
        updated_at AS updatedAt
   FROM budget WHERE book_id = $1 AND deleted_at IS NULL ORDER BY category_id ASC, month ASC`;

/** A book's live changes, by category and month. */
export async function listBudgetChanges(bookId: string): Promise<BudgetChangeRow[]> {
  const db = await getDb();
  return db.select<BudgetChangeRow>(BUDGET_CHANGES_SQL, [bookId]);
}

export interface BudgetWrite {
  bookId: string;
  categoryId: string;
  month: string;
  /** Null ends the budget from `month`. */
  amountMinor: number | null;
  id?: string;
}

// Written only while the category is a live expense category of the book, checked in the same
// statement: a category deleted meanwhile gets no budget. Run as a read for its RETURNING row.
const SET_BUDGET_SQL = `INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at, deleted_at)
SELECT $1, $2, $3, $4, $5, $6, $6, NULL FROM category c
 WHERE c.id = $3 AND c.book_id = $2 AND c.deleted_at IS NULL AND c.kind = 'expense'
ON CONFLICT (category_id, month) WHERE deleted_at IS NULL
DO UPDATE SET amount_minor = excluded.amount_minor, updated_at = excluded.updated_at
RETURNING id`;

/**
 * Sets the category's budget from `month` on: that month's change is written (replacing one
 * already made for it) and the changes after it are deleted, as stopping does, so the amount
 * holds in every later month. Resolves false, writing nothing, when the category is not a live
 * expense category of the book.
 */
export async function setBudgetFrom(write: BudgetWrite, now: number = Date.now()): Promise<boolean> {
  const db = await getDb();
  const rows = await db.select<{ id: string }>(SET_BUDGET_SQL, [
    rowId('bud', write.id),
    write.bookId,
    write.categoryId,
    write.month,
    write.amountMinor,
    now,
  ]);
  if (rows.length === 0) return false;
  await db.execute(
    `UPDATE budget SET deleted_at = $1, updated_at = $1
      WHERE book_id = $2 AND category_id = $3 AND month > $4 AND deleted_at IS NULL`,
    [now, write.bookId, write.categoryId, write.month],
  );
  return true;
}

/** Ends the category's budget from `month` on: a NULL change there, the later ones deleted. */
export async function removeBudgetFrom(
  bookId: string,
  categoryId: string,
  month: string,
  now: number = Date.now(),
): Promise<boolean> {
  return setBudgetFrom({ bookId, categoryId, month, amountMinor: null }, now);
}
