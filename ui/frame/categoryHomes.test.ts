import { describe, expect, it } from 'vitest';
import { categoryHomes, type CategoryLink } from './categoryHomes';

const link = (id: string, parentId: string | null = null, deleted = false): CategoryLink => ({
  id,
  parentId,
  deleted,
});

describe('categoryHomes', () => {
  it.each<[string, CategoryLink[], Record<string, string>]>([
    [
      'a live child counts in its live parent',
      [link('food'), link('rest', 'food')],
      { food: 'food', rest: 'food' },
    ],
    [
      'a deleted child still counts in its live parent',
      [link('food'), link('old', 'food', true)],
      { food: 'food', old: 'food' },
    ],
    [
      'a child of a deleted parent stands alone, live or deleted',
      [link('travel', null, true), link('taxi', 'travel'), link('bus', 'travel', true)],
      { travel: 'travel', taxi: 'taxi', bus: 'bus' },
    ],
    [
      'nesting deeper than one level, a loop, or a parent the book never had: each stands alone',
      [
        link('top'),
        link('mid', 'top'),
        link('deep', 'mid'),
        link('a', 'b'),
        link('b', 'a'),
        link('x', 'gone'),
      ],
      { top: 'top', mid: 'top', deep: 'deep', a: 'a', b: 'b', x: 'x' },
    ],
  ])('%s', (_, categories, homes) => {
    expect(Object.fromEntries(categoryHomes(categories))).toEqual(homes);
  });
});
