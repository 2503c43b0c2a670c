import { describe, expect, it } from 'vitest';
import { pageOf, pagesFor } from './pageOf';

const rows = Array.from({ length: 25 }, (_, i) => i);

describe('pageOf', () => {
  it.each([
    // asked page, rows, what is drawn
    { page: 1, n: 25, current: 1, first: 0, shown: [0, 9] },
    { page: 3, n: 25, current: 3, first: 20, shown: [20, 24] },
    // the list shrank under a later page: the last page is drawn, not an empty one
    { page: 4, n: 25, current: 3, first: 20, shown: [20, 24] },
    { page: 3, n: 20, current: 2, first: 10, shown: [10, 19] },
    { page: 0, n: 25, current: 1, first: 0, shown: [0, 9] },
    { page: 2, n: 0, current: 1, first: 0, shown: null },
  ])('page $page of $n rows draws page $current', ({ page, n, current, first, shown }) => {
    const p = pageOf(rows.slice(0, n), page, 10);
    expect(p.current).toBe(current);
    expect(p.first).toBe(first);
    expect(p.shown.length === 0 ? null : [p.shown[0], p.shown.at(-1)]).toEqual(shown);
  });

  it.each([
    [0, 1],
    [1, 1],
    [10, 1],
    [11, 2],
    [500, 50],
  ])('%i rows fill %i pages of ten', (n, pages) => {
    expect(pagesFor(n, 10)).toBe(pages);
  });
});
