// @vitest-environment jsdom
import { act, type ReactElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { activeBookStore } from '../frame/stores';
import { LendingScreen } from './lending/LendingScreen';
import { ToPayScreen } from './topay/ToPayScreen';

vi.mock('../frame/db', () => ({
  getDb: async () => ({
    select: async () => {
      throw new Error('database is locked');
    },
    execute: async () => ({ rowsAffected: 0, lastInsertId: 0 }),
  }),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;

beforeEach(() => {
  activeBookStore.setState({ activeBookId: 'book_1' });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

// A failed first load leaves the error card alone: nothing is loading any more.
describe('a failed first load', () => {
  it.each([
    ['Borrow/Lending', <LendingScreen key="l" />],
    ['To Pay', <ToPayScreen key="t" />],
  ] as Array<[string, ReactElement]>)('%s shows the error and no "Loading…"', async (_, screen) => {
    await act(async () => root.render(<MemoryRouter>{screen}</MemoryRouter>));
    await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(host.querySelector('[role="alert"]')?.textContent).toContain('locked');
    expect(host.textContent).not.toContain('Loading…');
  });
});
