// The Reports screen's reads of the active book's live transactions in a period; $1 is the book,
// $2 and $3 the period's first and last day. Transfers are never read.
import { getDb } from '../../frame/db';
import { listCategoryNodes } from '../../frame/tables/category';
import type { CategorySum, MonthSums, ReportCategory, TagsSum } from './model';

// Rides the book/live/type/date index, which also carries the category and amount: the sums
// never read a row.
export const CATEGORY_SUMS_SQL = `SELECT type, category_id AS categoryId, SUM(amount_minor) AS totalMinor,
       COUNT(*) AS count
  FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type IN ('expense', 'income', 'investment_out', 'investment_in')
   AND date >= $2 AND date <= $3
 GROUP BY type, category_id`;

const sumOf = (type: string) => `SUM(CASE WHEN type = '${type}' THEN amount_minor ELSE 0 END)`;

export const MONTH_SUMS_SQL = `SELECT substr(date, 1, 7) AS yearMonth, ${sumOf('income')} AS incomeMinor,
       ${sumOf('expense')} AS expenseMinor, ${sumOf('investment_out')} AS investmentOutMinor,
       ${sumOf('investment_in')} AS investmentInMinor
  FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type IN ('expense', 'income', 'investment_out', 'investment_in')
   AND date >= $2 AND date <= $3
 GROUP BY yearMonth ORDER BY yearMonth ASC`;

// Rows sharing a tags text are summed once; the screen splits the text into tags.
export const TAG_SUMS_SQL = `SELECT tags, SUM(amount_minor) AS totalMinor, COUNT(*) AS count
  FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type = 'expense' AND date >= $2 AND date <= $3
 GROUP BY tags`;

export async function reportCategories(bookId: string): Promise<ReportCategory[]> {
  const nodes = await listCategoryNodes(bookId);
  return nodes.map((n) => ({ id: n.id, name: n.name, parentId: n.parentId, deleted: n.deletedAt !== null }));
}

export async function categorySums(bookId: string, from: string, to: string): Promise<CategorySum[]> {
  const db = await getDb();
  return db.select<CategorySum>(CATEGORY_SUMS_SQL, [bookId, from, to]);
}

export async function monthSums(bookId: string, from: string, to: string): Promise<MonthSums[]> {
  const db = await getDb();
  return db.select<MonthSums>(MONTH_SUMS_SQL, [bookId, from, to]);
}

export async function tagSums(bookId: string, from: string, to: string): Promise<TagsSum[]> {
  const db = await getDb();
  return db.select<TagsSum>(TAG_SUMS_SQL, [bookId, from, to]);
}
