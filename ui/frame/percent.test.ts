import { describe, expect, it } from 'vitest';
import { halfUpPercent } from './percent';

describe('halfUpPercent', () => {
  it.each([
    [0, 200, 0],
    [29, 200, 15],
    [7, 200, 4],
    [1, 8, 13],
    [1, 3, 33],
    [2, 3, 67],
    [9, 8, 100],
    [5, 0, 100],
    [-5, 100, 0],
    [4503599627370495, 9007199254740990, 50],
  ])('%i of %i is %i %', (part, whole, percent) => {
    expect(halfUpPercent(part, whole)).toBe(percent);
  });
});
