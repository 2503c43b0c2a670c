// Which book is active after the book list changes, and the signal that it changed. The book
// table's own statements are in tables/book.
import { create } from 'zustand';
import type { Book } from './tables/book';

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
