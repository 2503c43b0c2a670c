// The budget_rollover table's statements: the only code that reads or writes it. One row per
// category whose carry was ever switched; no row means off. The row is switched, never deleted,
// so the table has no deleted_at; a deleted category's row stays and is simply not shown.
import { getDb } from '../db';

/** The book's categories whose leftover carries into the next month. */
export async function listRolloverCategories(bookId: string): Promise<string[]> {
  const db = await getDb();
  const rows = await db.select<{ categoryId: string }>(
    `SELECT category_id AS categoryId FROM budget_rollover WHERE book_id = $1 AND rollover = 1
      ORDER BY category_id ASC`,
    [bookId],
  );
  return rows.map((r) => r.categoryId);
}

export async function setRollover(
  bookId: string,
  categoryId: string,
  on: boolean,
  now: number = Date.now(),
): Promise<void> {
  const db = await getDb();
  await db.execute(
    `INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $4)
     ON CONFLICT (category_id) DO UPDATE SET rollover = excluded.rollover, updated_at = excluded.updated_at`,
    [categoryId, bookId, on ? 1 : 0, now],
  );
}
