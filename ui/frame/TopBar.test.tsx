// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Book } from './tables/book';

// listBooks answers are handed out by the test, in whatever order it likes.
const pending: Array<{ resolve(books: Book[]): void; reject(e: Error): void }> = [];
vi.mock('./tables/book', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./tables/book')>()),
  listBooks: () => new Promise<Book[]>((resolve, reject) => pending.push({ resolve, reject })),
}));

const { TopBar } = await import('./TopBar');
const { activeBookStore } = await import('./stores');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const book = (id: string, name = id): Book => ({
  id,
  name,
  kind: 'personal',
  baseCurrency: 'INR',
  createdAt: 0,
  updatedAt: 0,
  deletedAt: null,
});

let root: Root;
let container: HTMLDivElement;
let router: ReturnType<typeof createMemoryRouter>;

beforeEach(() => {
  pending.length = 0;
  localStorage.clear();
  activeBookStore.setState({ activeBookId: null });
  container = document.createElement('div');
  document.body.append(container);
  router = createMemoryRouter([{ path: '*', element: <TopBar /> }], { initialEntries: ['/overview'] });
  root = createRoot(container);
  act(() => root.render(<RouterProvider router={router} />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const options = () => [...container.querySelectorAll('option')].map((o) => o.textContent);
const answer = async (i: number, books: Book[]) => act(async () => pending[i]?.resolve(books));

describe('book switcher', () => {
  it('keeps the newest refresh when an older answer arrives late', async () => {
    expect(pending).toHaveLength(1);
    await act(() => router.navigate('/loans'));
    expect(pending).toHaveLength(2);
    await answer(1, [book('b2', 'Newer')]);
    await answer(0, [book('b1', 'Stale')]);
    expect(container.textContent).toContain('Newer');
    expect(container.textContent).not.toContain('Stale');
  });

  it('drops an answer that arrives after the bar has gone', async () => {
    activeBookStore.setState({ activeBookId: 'gone' });
    act(() => root.unmount());
    root = createRoot(container);
    await answer(0, [book('only')]);
    expect(activeBookStore.getState().activeBookId).toBe('gone');
  });

  it('shows "No books" when the list cannot be read, and leaves the active book alone', async () => {
    act(() => activeBookStore.setState({ activeBookId: 'b1' }));
    const latest = pending.length - 1;
    await act(async () => pending[latest]?.reject(new Error('database is locked')));
    expect(container.textContent).toContain('No books');
    expect(activeBookStore.getState().activeBookId).toBe('b1');
  });

  it('offers "Pick a book…" first while no book is active', async () => {
    await answer(0, [book('b2', 'Studio'), book('b1', 'Household')]);
    expect(options()).toEqual(['Pick a book…', 'Studio', 'Household']);
    expect(activeBookStore.getState().activeBookId).toBeNull();
  });
});
