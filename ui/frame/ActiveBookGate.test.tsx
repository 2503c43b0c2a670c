// @vitest-environment jsdom
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ActiveBookGate } from './ActiveBookGate';
import { activeBookStore } from './stores';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
const mounts: string[] = [];

// Counts its mounts: state that survived a book change would show a stale count.
function BookBody({ bookId }: { bookId: string }) {
  const [first] = useState(() => {
    mounts.push(bookId);
    return bookId;
  });
  return <p className="body">body of {first}</p>;
}

const draw = (noBook?: string) =>
  act(async () =>
    root.render(
      <MemoryRouter>
        <ActiveBookGate eyebrow="Settings · Things" title="Things" lead="What things are." noBook={noBook}>
          {(bookId) => <BookBody bookId={bookId} />}
        </ActiveBookGate>
      </MemoryRouter>,
    ),
  );

beforeEach(() => {
  mounts.length = 0;
  activeBookStore.setState({ activeBookId: null });
  container = document.createElement('div');
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
});

describe('ActiveBookGate', () => {
  it('without a book shows the header and the card pointing to Books', async () => {
    await draw();
    expect(container.querySelector('h1')?.textContent).toBe('Things');
    expect(container.querySelector('.lead')).toBeNull();
    expect(container.querySelector('.no-book-card')?.textContent).toBe(
      'No active book picked. Pick or create one in Books first.',
    );
    expect(container.querySelector('a')?.getAttribute('href')).toBe('/settings/books');
    expect(mounts).toEqual([]);
  });

  it('takes its own no-book text', async () => {
    await draw('Pick a book first.');
    expect(container.querySelector('.no-book-card')?.textContent).toBe('Pick a book first.');
  });

  it('mounts the screen afresh for each active book', async () => {
    act(() => activeBookStore.setState({ activeBookId: 'book_a' }));
    await draw();
    expect(container.querySelector('.lead')?.textContent).toBe('What things are.');
    expect(container.querySelector('.body')?.textContent).toBe('body of book_a');
    await act(async () => activeBookStore.setState({ activeBookId: 'book_b' }));
    expect(container.querySelector('.body')?.textContent).toBe('body of book_b');
    expect(mounts).toEqual(['book_a', 'book_b']);
  });
});
