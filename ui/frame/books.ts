import { create } from 'zustand';
import { getDb } from './db';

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
