import { describe, expect, it } from 'vitest';
import {
  countLine,
  effectiveFilters,
  NO_FILTERS,
  pageCount,
  readTransactionAmount,
  shownAmount,
} from './model';

describe('effectiveFilters', () => {
  it.each([
    ['February of a leap year', { year: 2028, month: 2 }, '2028-02-01', '2028-02-29'],
    ['February of a common year', { year: 2027, month: 2 }, '2027-02-01', '2027-02-28'],
    ['a 30-day month', { year: 2026, month: 4 }, '2026-04-01', '2026-04-30'],
    ['December', { year: 2026, month: 12 }, '2026-12-01', '2026-12-31'],
  ])('%s', (_name, month, dateFrom, dateTo) => {
    expect(effectiveFilters({ ...NO_FILTERS, accountId: 'acc_1' }, month)).toEqual({
      accountId: 'acc_1',
      categoryId: '',
      type: '',
      dateFrom,
      dateTo,
    });
  });

  it('adds no dates for all time', () => {
    expect(effectiveFilters(NO_FILTERS, null)).toEqual(NO_FILTERS);
  });
});

describe('paging and the count line', () => {
  it.each([
    [0, 1, '0 transactions · page 1 of 1'],
    [1, 1, '1 transaction · page 1 of 1'],
    [100, 1, '100 transactions · page 1 of 1'],
    [101, 2, '101 transactions · page 1 of 2'],
    [250, 3, '250 transactions · page 1 of 3'],
  ])('%i rows make %i pages', (count, pages, line) => {
    expect(pageCount(count)).toBe(pages);
    expect(countLine(count, 1, pageCount(count))).toBe(line);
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
