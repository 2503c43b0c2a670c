import { describe, expect, it } from 'vitest';
import { monthKey } from '../../frame/dates';
import {
  isOverdue,
  moveDueDate,
  parseMonthKey,
  readToPayAmount,
  shiftMonth,
  sourceOf,
  toPayTotals,
} from './rules';

describe('shiftMonth', () => {
  it.each([
    ['one on', 2026, 3, 1, { year: 2026, month: 4 }],
    ['January back into December', 2026, 1, -1, { year: 2025, month: 12 }],
    ['December on into January', 2025, 12, 1, { year: 2026, month: 1 }],
    ['over two years back', 2026, 2, -26, { year: 2023, month: 12 }],
    ['nothing', 2026, 7, 0, { year: 2026, month: 7 }],
  ])('%s', (_name, year, month, delta, expected) => {
    expect(shiftMonth(year, month, delta)).toEqual(expected);
  });
});

describe('month keys', () => {
  it('reads a key back into its month', () => {
    expect(parseMonthKey('2025-12')).toEqual({ year: 2025, month: 12 });
    expect(parseMonthKey(monthKey({ year: 2026, month: 3 }))).toEqual({ year: 2026, month: 3 });
  });
});

describe('moveDueDate', () => {
  it.each([
    ['the same day', '2026-01-15', { year: 2026, month: 2 }, '2026-02-15'],
    ['the 31st into a 30-day month', '2026-03-31', { year: 2026, month: 4 }, '2026-04-30'],
    ['the 31st into February', '2026-01-31', { year: 2026, month: 2 }, '2026-02-28'],
    ['the 31st into a leap February', '2028-01-31', { year: 2028, month: 2 }, '2028-02-29'],
    ['the 30th into a 31-day month stays the 30th', '2026-04-30', { year: 2026, month: 5 }, '2026-05-30'],
    ['across the year', '2025-12-31', { year: 2026, month: 1 }, '2026-01-31'],
    ['no date stays none', null, { year: 2026, month: 1 }, null],
  ])('%s', (_name, due, to, expected) => {
    expect(moveDueDate(due, to)).toBe(expected);
  });
});

describe('toPayTotals', () => {
  it('sums everything, the ticked part and the rest', () => {
    expect(
      toPayTotals([
        { amountMinor: 10_000, paid: 1 },
        { amountMinor: 2_500, paid: 0 },
        { amountMinor: 0, paid: 1 },
      ]),
    ).toEqual({ due: 12_500, paid: 10_000, left: 2_500 });
    expect(toPayTotals([])).toEqual({ due: 0, paid: 0, left: 0 });
  });
});

describe('isOverdue', () => {
  it.each([
    ['unticked and due yesterday', 0, '2026-03-09', true],
    ['due today is not yet overdue', 0, '2026-03-10', false],
    ['ticked never is', 1, '2026-03-01', false],
    ['undated never is', 0, null, false],
  ])('%s', (_name, paid, dueDate, expected) => {
    expect(isOverdue({ paid, dueDate }, '2026-03-10')).toBe(expected);
  });
});

describe('readToPayAmount', () => {
  it.each([
    ['empty is 0', '', 0],
    ['blank is 0', '  ', 0],
    ['zero', '0', 0],
    ['grouped rupees', '₹12,500.75', 1_250_075],
  ])('%s', (_name, text, expected) => {
    expect(readToPayAmount(text)).toEqual({ ok: true, value: expected });
  });

  it.each([['-1'], ['abc'], ['1e999'], ['12abc']])('refuses %j', (text) => {
    expect(readToPayAmount(text)).toEqual({ ok: false, reason: 'Enter a valid amount.' });
  });
});

describe('sourceOf', () => {
  it.each([
    ['a custom item', 'custom', { kind: 'custom', id: null }],
    ['a card', 'card:acc_1', { kind: 'card', id: 'acc_1' }],
    ['a loan', 'loan:loan_1', { kind: 'loan', id: 'loan_1' }],
    ['an id with a colon stays whole', 'loan:a:b', { kind: 'loan', id: 'a:b' }],
    ['a card without an id is custom', 'card:', { kind: 'custom', id: null }],
  ])('%s', (_name, choice, expected) => {
    expect(sourceOf(choice)).toEqual(expected);
  });
});
