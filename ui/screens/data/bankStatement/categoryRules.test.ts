import { describe, expect, it } from 'vitest';
import { learnRules, ruleBook, ruleFor, ruleMatches } from './categoryRules';

describe('learnRules', () => {
  it('takes the most frequent category per description, merging reference numbers', () => {
    expect(
      learnRules([
        { notes: 'UPI/1/SWIGGY', categoryId: 'cat_food', uses: 3, lastDate: '2026-01-01' },
        { notes: 'UPI/2/SWIGGY', categoryId: 'cat_food', uses: 1, lastDate: '2026-02-01' },
        { notes: 'UPI/3/SWIGGY', categoryId: 'cat_fun', uses: 2, lastDate: '2026-03-01' },
        { notes: '1234', categoryId: 'cat_x', uses: 9, lastDate: '2026-03-01' },
      ]),
    ).toEqual([{ pattern: 'UPI SWIGGY', categoryId: 'cat_food' }]);
  });

  it('breaks a tie in favour of the most recent use', () => {
    expect(
      learnRules([
        { notes: 'RENT', categoryId: 'cat_old', uses: 2, lastDate: '2025-01-01' },
        { notes: 'rent', categoryId: 'cat_new', uses: 2, lastDate: '2026-01-01' },
      ]),
    ).toEqual([{ pattern: 'RENT', categoryId: 'cat_new' }]);
  });
});

describe('ruleMatches', () => {
  it.each<[string, string, string, boolean]>([
    ['a word', 'SWIGGY', 'UPI/123/swiggy/blr', true],
    ['words with any text between', 'NEFT * SALARY', 'NEFT CR-ACME-SALARY APR', true],
    ['an ellipsis between', 'NEFT … SALARY', 'NEFT/ACME/SALARY', true],
    ['words out of order', 'SALARY * NEFT', 'NEFT ACME SALARY', false],
    ['part of a word', 'ATM', 'BATMAN TOYS', false],
    ['a rule without words', '*', 'ANYTHING', false],
  ])('%s', (_name, pattern, description, matches) => {
    expect(ruleMatches(pattern, description)).toBe(matches);
  });
});

describe('ruleFor', () => {
  const book = ruleBook(
    [
      { pattern: 'SWIGGY', categoryId: 'cat_food' },
      { pattern: 'SWIGGY INSTAMART', categoryId: 'cat_grocery' },
    ],
    [
      { pattern: 'UPI SWIGGY', categoryId: 'cat_fun' },
      { pattern: 'ELECTRICITY BOARD', categoryId: 'cat_utils' },
    ],
  );

  it.each<[string, string, string | null]>([
    ['the own rule beats the learned one', 'UPI/1/SWIGGY', 'cat_food'],
    ['the most particular own rule wins', 'UPI SWIGGY INSTAMART', 'cat_grocery'],
    ['a learned rule of the same description', 'Electricity Board 0423', 'cat_utils'],
    ['a learned rule is not a word search', 'ELECTRICITY BOARD REFUND', null],
    ['nothing', 'RENT', null],
  ])('%s', (_name, description, categoryId) => {
    expect(ruleFor(book, description)?.categoryId ?? null).toBe(categoryId);
  });
});
