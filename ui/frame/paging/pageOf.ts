// One page of a list drawn a page at a time: the rows to draw and where they sit in the whole.

export interface Page<T> {
  /** The rows of the page, in list order. */
  shown: T[];
  /** The page drawn, 1-based: the one asked for, moved back onto the last page when the list shrank. */
  current: number;
  pages: number;
  /** Index in the whole list of the page's first row. */
  first: number;
}

/** How many pages `n` rows fill, at least one (an empty list is one empty page). */
export const pagesFor = (n: number, size: number): number => Math.max(1, Math.ceil(n / size));

export function pageOf<T>(rows: ReadonlyArray<T>, page: number, size: number): Page<T> {
  const pages = pagesFor(rows.length, size);
  const current = Math.min(Math.max(1, page), pages);
  const first = (current - 1) * size;
  return { shown: rows.slice(first, first + size), current, pages, first };
}
