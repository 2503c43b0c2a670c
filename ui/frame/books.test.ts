import { describe, expect, it } from 'vitest';
import { repairActiveBook, repairActiveBookOnBooksScreen } from './books';

const book = (id: string) => ({ id });

describe('repairActiveBook', () => {
  it.each([
    ['keeps a live active book', 'b1', [book('b2'), book('b1')], 'b1'],
    ['moves a missing book to the only book', 'gone', [book('b1')], 'b1'],
    ['clears a missing book when two or more exist', 'gone', [book('b1'), book('b2')], null],
    ['clears a missing book when none exist', 'gone', [], null],
    ['does not choose a book when none is active', null, [book('b1')], null],
  ])('%s', (_name, active, books, expected) => {
    expect(repairActiveBook(active, books)).toBe(expected);
  });
});

describe('repairActiveBookOnBooksScreen', () => {
  const books = [{ id: 'newest' }, { id: 'older' }];
  it.each([
    ['no active book takes the newest', null, books, 'newest'],
    ['a live active book stays', 'older', books, 'older'],
    ['a deleted active book moves to the newest', 'gone', books, 'newest'],
    ['an empty list leaves none', 'gone', [], null],
    ['none stays none with no books', null, [], null],
  ])('%s', (_name, active, list, expected) => {
    expect(repairActiveBookOnBooksScreen(active, list)).toBe(expected);
  });
});
