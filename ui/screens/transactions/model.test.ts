import { describe, expect, it } from 'vitest';
import { categoryFilterChoices, countLine, pageCount, readTransactionAmount, shownAmount } from './model';

describe('paging and the count line', () => {
  it.each([
    [0, 1, 0, '0 transactions · total ₹0.00 · page 1 of 1'],
    [1, 1, 99, '1 transaction · total ₹0.99 · page 1 of 1'],
    [100, 1, -4821000, '100 transactions · total −₹48,210.00 · page 1 of 1'],
    [101, 2, 12345678901, '101 transactions · total ₹12,34,56,789.01 · page 1 of 2'],
    [250, 3, -1, '250 transactions · total −₹0.01 · page 1 of 3'],
  ])('%i rows make %i pages', (count, pages, total, line) => {
    expect(pageCount(count)).toBe(pages);
    expect(countLine(count, total, 1, pageCount(count))).toBe(line);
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
