import { getDb } from '../../frame/db';
import { partialUpdate, rowId } from '../../frame/statements';

export const BOOK_KINDS = ['personal', 'business'] as const;

export interface CreateBookInput {
  name: string;
  kind: string;
  baseCurrency?: string;
  id?: string;
}

/** Inserts a book and returns its id. */
export async function createBook({ name, kind, baseCurrency, id }: CreateBookInput): Promise<string> {
  const bookId = rowId('book', id);
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO book (id, name, kind, base_currency, created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, NULL)`,
    [bookId, name, kind, baseCurrency ?? 'INR', now, now],
  );
  return bookId;
}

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

/**
 * The Books screen's rule after each load: no active book, or one that is gone, moves to the
 * first (newest) book, or to none when there are no books.
 */
export function repairActiveBookOnBooksScreen(
  activeId: string | null,
  books: ReadonlyArray<{ id: string }>,
): string | null {
  if (activeId !== null && books.some((b) => b.id === activeId)) return activeId;
  return books[0]?.id ?? null;
}
