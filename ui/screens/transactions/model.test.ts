import { describe, expect, it } from 'vitest';
import {
  categoryFilterChoices,
  countLine,
  pageCount,
  readTransactionAmount,
  shownAmount,
  totalText,
} from './model';

describe('paging, the count line and the total beside it', () => {
  it.each([
    [0, 1, 0, '0 transactions · page 1 of 1', 'Total ₹0.00'],
    [1, 1, 99, '1 transaction · page 1 of 1', 'Total ₹0.99'],
    [100, 1, -4821000, '100 transactions · page 1 of 1', 'Total −₹48,210.00'],
    [101, 2, 12345678901, '101 transactions · page 1 of 2', 'Total ₹12,34,56,789.01'],
    [250, 3, -1, '250 transactions · page 1 of 3', 'Total −₹0.01'],
  ])('%i rows make %i pages', (count, pages, total, line, totalLine) => {
    expect(pageCount(count)).toBe(pages);
    expect(countLine(count, 1, pageCount(count))).toBe(line);
    expect(totalText(total, {})).toBe(totalLine);
  });

  // Transfers move money between the book's own accounts: their total is no figure, not ₹0.00.
  it.each([
    [{ type: 'transfer' }, 'Total —'],
    [{ type: 'expense' }, 'Total ₹0.00'],
    [{}, 'Total ₹0.00'],
  ])('with the filters %j the total reads %s', (filters, text) => {
    expect(totalText(0, filters)).toBe(text);
  });

  it.each([2 ** 60, -(2 ** 60), 0.5])('a sum of %d paise is no figure to show', (total) => {
    expect(totalText(total, {})).toBe('Total: Unreadable amount');
  });
});

describe('row cells', () => {
  it.each([
    ['expense', -500],
    ['investment_out', -500],
    ['income', 500],
    ['investment_in', 500],
    ['transfer', 500],
  ] as const)('%s shows %i', (type, amount) => {
    expect(shownAmount({ type, amountMinor: 500 })).toBe(amount);
  });
});

describe('readTransactionAmount', () => {
  it.each([
    ['₹2,845.50', 284550],
    [' 12 ', 1200],
    ['0.015', 2],
    ['1e2', 10000],
  ])('%j reads as %i paise', (typed, paise) => {
    expect(readTransactionAmount(typed)).toEqual({ ok: true, value: paise });
  });

  it.each(['0', '-5', 'abc', '0.004', '0.005', '−5', '12abc'])('%j is refused as not positive', (typed) => {
    expect(readTransactionAmount(typed)).toEqual({
      ok: false,
      reason: `Amount must be a positive number; got "${typed}".`,
    });
  });

  it('asks for an amount when nothing is typed', () => {
    expect(readTransactionAmount(' ₹ ')).toEqual({ ok: false, reason: 'Enter an amount.' });
  });
});

describe('categoryFilterChoices', () => {
  const live = [
    { id: 'cat_food', name: 'Food' },
    { id: 'cat_rent', name: 'Rent' },
  ];
  const all = [
    { id: 'cat_food', name: 'Food', deletedAt: null },
    { id: 'cat_rent', name: 'Rent', deletedAt: null },
    { id: 'cat_old', name: 'Travel', deletedAt: 5 },
  ];
  it.each<[string, string[]]>([
    ['', ['Food', 'Rent']],
    ['cat_food', ['Food', 'Rent']],
    // A drill-down to a deleted category: the drop-down names it.
    ['cat_old', ['Food', 'Rent', 'Travel (deleted)']],
    // An id the book never had is not offered.
    ['cat_gone', ['Food', 'Rent']],
  ])('filtered by %j → %j', (chosen, labels) => {
    expect(categoryFilterChoices(live, all, chosen).map((c) => c.label)).toEqual(labels);
  });
});
