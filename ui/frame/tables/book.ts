// The book table's statements: the only code that reads or writes it. Deleting a book also marks
// every book-scoped table's rows, which is the one write here that reaches past `book`.
import { getDb } from '../db';
import { partialUpdate, rowId } from '../statements';
import { buildInsert, insert } from './insert';

export interface Book {
  id: string;
  name: string;
  kind: string;
  baseCurrency: string;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

export const BOOK_KINDS = ['personal', 'business'] as const;

/** Live books, newest first. */
export async function listBooks(): Promise<Book[]> {
  const db = await getDb();
  return db.select<Book>(
    `SELECT id, name, kind, base_currency AS baseCurrency, created_at AS createdAt,
            updated_at AS updatedAt, deleted_at AS deletedAt
       FROM book WHERE deleted_at IS NULL ORDER BY created_at DESC`,
  );
}

export interface CreateBookInput {
  name: string;
  kind: string;
  baseCurrency?: string;
  id?: string;
}

/** Inserts a book and returns its id. */
export async function createBook({ name, kind, baseCurrency, id }: CreateBookInput): Promise<string> {
  const bookId = rowId('book', id);
  await insert(
    buildInsert('book', [
      ['id', bookId],
      ['name', name],
      ['kind', kind],
      ['base_currency', baseCurrency ?? 'INR'],
    ]),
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
