import { describe, expect, it } from 'vitest';
import type { Category } from '../../frame/tables/category';
import { budgetMoney, budgetRefusal, monthKeyLabel, readBudgetAmount, readFromMonth } from './rules';

describe('readBudgetAmount', () => {
  it.each([
    ['12000', { ok: true, value: 1200000 }],
    ['₹ 12,000.50', { ok: true, value: 1200050 }],
    ['0', { ok: true, value: 0 }],
    ['', { ok: false, reason: 'Enter a budget amount.' }],
    ['  ', { ok: false, reason: 'Enter a budget amount.' }],
    ['-500', { ok: false, reason: "A budget can't be negative." }],
    ['12k', { ok: false, reason: 'Couldn\'t parse budget "12k"' }],
    // A pasted display text with the U+2212 minus is not a number.
    ['−₹4,500', { ok: false, reason: 'Couldn\'t parse budget "−₹4,500"' }],
    // Read as every other amount field reads typed rupees: no exponents.
    ['1e5', { ok: false, reason: 'Couldn\'t parse budget "1e5"' }],
    ['1E5', { ok: false, reason: 'Couldn\'t parse budget "1E5"' }],
    ['100000.50', { ok: true, value: 10000050 }],
    ['99999999999999999', { ok: false, reason: 'That amount is too large' }],
  ])('%j', (text, expected) => expect(readBudgetAmount(text)).toEqual(expected));
});

describe('readFromMonth', () => {
  it.each([
    ['2025-04', { ok: true, value: '2025-04' }],
    ['2025-13', { ok: false, reason: 'Pick the month the budget starts from.' }],
    ['', { ok: false, reason: 'Pick the month the budget starts from.' }],
    ['2025-4', { ok: false, reason: 'Pick the month the budget starts from.' }],
  ])('%j', (text, expected) => expect(readFromMonth(text)).toEqual(expected));
});

describe('budgetRefusal', () => {
  const cat = (kind: string, deletedAt: number | null = null) =>
    ({ id: 'c', name: 'Salary', kind, deletedAt }) as unknown as Category;
  it.each([
    ['an expense category', cat('expense'), null],
    ['an income category', cat('income'), 'Salary is an income category. Budgets are for spending.'],
    [
      'an investment category',
      cat('investment'),
      'Salary is not an expense category. Budgets are for spending.',
    ],
    ['a deleted category', cat('expense', 5), 'That category was deleted. Pick another one.'],
    ['a category no longer there', undefined, 'That category was deleted. Pick another one.'],
  ])('%s', (_name, category, expected) => expect(budgetRefusal(category)).toBe(expected));
});

it('names a month key', () => expect(monthKeyLabel('2025-04')).toBe('April 2025'));

describe('budgetMoney', () => {
  // Whole rupees where they say it all; paise where rounding would misstate the amount.
  it.each<[number, string]>([
    [1200000, '₹12,000'],
    [10000050, '₹1,00,000.50'],
    [30, '₹0.30'],
    [-30, '−₹0.30'],
    [0, '₹0'],
    [-450000, '−₹4,500'],
  ])('%d → %s', (minor, text) => expect(budgetMoney(minor)).toBe(text));
});
