import { create } from 'zustand';
import { getDb } from './db';
import { rowId } from './statements';

export interface Book {
  id: string;
  name: string;
  kind: string;
  baseCurrency: string;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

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
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO book (id, name, kind, base_currency, created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, NULL)`,
    [bookId, name, kind, baseCurrency ?? 'INR', now, now],
  );
  return bookId;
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

/**
 * The active book after a fresh list: an active id missing from the list moves to the only book
 * when there is exactly one, else to none; no active book stays none.
 */
export function repairActiveBook(
  activeId: string | null,
  books: ReadonlyArray<Pick<Book, 'id'>>,
): string | null {
  if (activeId === null) return null;
  if (books.some((b) => b.id === activeId)) return activeId;
  return books.length === 1 ? (books[0]?.id ?? null) : null;
}

/** Bumped by whatever changes the book list, so the top bar's switcher reads it again. */
export const bookListVersionStore = create<{ version: number }>()(() => ({ version: 0 }));

export function bookListChanged(): void {
  bookListVersionStore.setState((s) => ({ version: s.version + 1 }));
}
