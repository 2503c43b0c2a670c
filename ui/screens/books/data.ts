import { createBook, type CreateBookInput } from '../../frame/books';
import { getDb } from '../../frame/db';
import { partialUpdate } from '../../frame/statements';

export { createBook, type CreateBookInput };

export const BOOK_KINDS = ['personal', 'business'] as const;

export interface BookPatch {
  name?: string;
  kind?: string;
}

const BOOK_COLUMNS = [
  ['name', 'name'],
  ['kind', 'kind'],
] as const;

export async function updateBook(id: string, patch: BookPatch): Promise<void> {
  await partialUpdate('book', BOOK_COLUMNS, id, { ...patch });
}

/** Book-scoped tables, children first, so a failure part-way never leaves an orphan visible. */
export const BOOK_CONTENT_TABLES = [
  'transaction_',
  'account',
  'category',
  'loan',
  'investment',
  'recurrence',
  'lending',
] as const;

/**
 * Soft-deletes a book and everything in it with one timestamp. Each statement commits alone:
 * after a failure the caller may simply run it again, since marked rows are skipped.
 */
export async function deleteBookCascade(bookId: string): Promise<void> {
  const now = Date.now();
  const db = await getDb();
  for (const table of BOOK_CONTENT_TABLES) {
    await db.execute(`UPDATE ${table} SET deleted_at = $1 WHERE book_id = $2 AND deleted_at IS NULL`, [
      now,
      bookId,
    ]);
  }
  await db.execute('UPDATE book SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL', [
    now,
    bookId,
  ]);
}
