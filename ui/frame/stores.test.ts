// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

const KEY = 'varnel.activeBook';

async function freshStore() {
  vi.resetModules();
  const { activeBookStore } = await import('./stores');
  return activeBookStore;
}

beforeEach(() => localStorage.clear());

describe('activeBookStore', () => {
  it('starts with no book', async () => {
    expect((await freshStore()).getState().activeBookId).toBeNull();
  });

  it('writes {state:{activeBookId}, version:1} on every change', async () => {
    const store = await freshStore();
    store.getState().setActiveBookId('book_A');
    expect(JSON.parse(localStorage.getItem(KEY) ?? '')).toEqual({
      state: { activeBookId: 'book_A' },
      version: 1,
    });
    store.getState().setActiveBookId(null);
    expect(JSON.parse(localStorage.getItem(KEY) ?? '')).toEqual({
      state: { activeBookId: null },
      version: 1,
    });
  });

  it.each([
    ['a stored version 1', { state: { activeBookId: 'book_A' }, version: 1 }, 'book_A'],
    ['another version', { state: { activeBookId: 'book_A' }, version: 2 }, null],
    ['an id that is not text', { state: { activeBookId: 42 }, version: 1 }, null],
  ])('reads %s', async (_name, stored, expected) => {
    localStorage.setItem(KEY, JSON.stringify(stored));
    expect((await freshStore()).getState().activeBookId).toBe(expected);
  });

  it('keeps null when the stored text is not JSON', async () => {
    localStorage.setItem(KEY, '{not json');
    expect((await freshStore()).getState().activeBookId).toBeNull();
  });
});

describe('gainThresholdsStore', () => {
  const GAINS_KEY = 'varnel.gainThresholds';
  async function freshGains() {
    vi.resetModules();
    return (await import('./stores')).gainThresholdsStore;
  }

  it('starts at the defaults, keeps a change, and restores the defaults', async () => {
    const store = await freshGains();
    expect(store.getState().thresholds).toMatchObject({ equity_mf: 12, index: 12, gold: 24, debt: null });
    store.getState().setThreshold('gold', 36);
    expect(JSON.parse(localStorage.getItem(GAINS_KEY) ?? '').state.thresholds.gold).toBe(36);
    expect((await freshGains()).getState().thresholds.gold).toBe(36);
    store.getState().reset();
    expect(store.getState().thresholds.gold).toBe(24);
  });

  it('keeps the default of a kind whose stored months do not read', async () => {
    localStorage.setItem(
      GAINS_KEY,
      JSON.stringify({
        state: { thresholds: { gold: 'x', index: -1, fd: 12, other: 1.5, equity_mf: null } },
        version: 1,
      }),
    );
    expect((await freshGains()).getState().thresholds).toMatchObject({
      gold: 24,
      index: 12,
      fd: 12,
      other: 24,
      equity_mf: null,
    });
  });
});
