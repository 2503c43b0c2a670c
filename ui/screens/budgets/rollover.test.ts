import { describe, expect, it } from 'vitest';
import {
  budgetInForce,
  budgetMonths,
  inForceSince,
  nextMonth,
  previousMonth,
  runStart,
  type BudgetChange,
} from './rollover';

const change = (month: string, amountMinor: number | null, updatedAt = 1): BudgetChange => ({
  month,
  amountMinor,
  updatedAt,
});

const GROCERIES = [change('2025-04', 1200000)];
const SPENT = new Map([
  ['2025-04', 1050000],
  ['2025-05', 1500000],
]);
const MONTHS = ['2025-04', '2025-05', '2025-06'];

/** [budgeted, carried, spent, available] per month, in rupees, null where no budget. */
function figures(changes: BudgetChange[], spent: Map<string, number>, rollover: boolean, months = MONTHS) {
  return budgetMonths(changes, spent, rollover, months).map((m) =>
    m ? [m.budgetedMinor, m.carriedMinor, m.spentMinor, m.availableMinor].map((p) => p / 100) : null,
  );
}

describe('budgetMonths, the worked example', () => {
  it.each([
    // April leaves 1,500; May starts at 13,500 and ends 1,500 over; June starts at 10,500.
    [
      'rollover on',
      true,
      [
        [12000, 0, 10500, 1500],
        [12000, 1500, 15000, -1500],
        [12000, -1500, 0, 10500],
      ],
    ],
    // Each month starts from its budget; May's overspend shows on May only.
    [
      'rollover off',
      false,
      [
        [12000, 0, 10500, 1500],
        [12000, 0, 15000, -3000],
        [12000, 0, 0, 12000],
      ],
    ],
  ])('%s', (_name, rollover, expected) => {
    expect(figures(GROCERIES, SPENT, rollover)).toEqual(expected);
  });

  it.each([true, false])(
    'a change to 15,000 from June leaves April and May as they were (rollover %s)',
    (rollover) => {
      const before = figures(GROCERIES, SPENT, rollover);
      const after = figures([...GROCERIES, change('2025-06', 1500000, 2)], SPENT, rollover);
      expect(after.slice(0, 2)).toEqual(before.slice(0, 2));
      expect(after[2]).toEqual(rollover ? [15000, -1500, 0, 13500] : [15000, 0, 0, 15000]);
    },
  );
});

describe('budgetMonths, runs and gaps', () => {
  it.each<[string, BudgetChange[], boolean, Array<number[] | null>]>([
    [
      'months before the first change have no budget',
      [change('2025-05', 1000)],
      true,
      [null, [10, 0, 15000, -14990], [10, -14990, 0, -14980]],
    ],
    // Removed in May: no line that month, and June starts afresh without April's surplus.
    [
      'a removal ends the run; a later budget starts afresh',
      [change('2025-04', 1200000), change('2025-05', null), change('2025-06', 500000)],
      true,
      [[12000, 0, 10500, 1500], null, [5000, 0, 0, 5000]],
    ],
    // The later write for one month wins, whatever order the rows come in.
    [
      'two changes for the same month: the later wins',
      [change('2025-04', 900000, 5), change('2025-04', 1200000, 9), change('2025-04', 100, 7)],
      false,
      [
        [12000, 0, 10500, 1500],
        [12000, 0, 15000, -3000],
        [12000, 0, 0, 12000],
      ],
    ],
    [
      'a budget of nothing is still a budget',
      [change('2025-04', 0)],
      false,
      [
        [0, 0, 10500, -10500],
        [0, 0, 15000, -15000],
        [0, 0, 0, 0],
      ],
    ],
    ['no changes: no budget in any month', [], true, [null, null, null]],
  ])('%s', (_name, changes, rollover, expected) => {
    expect(figures(changes, SPENT, rollover)).toEqual(expected);
  });

  it('carries across a year end and answers months in the order asked', () => {
    const spent = new Map([['2025-12', 30000]]);
    const months = budgetMonths([change('2025-12', 10000)], spent, true, ['2026-01', '2025-12']);
    expect(months.map((m) => m?.availableMinor)).toEqual([-10000, -20000]);
  });
});

describe('budgetInForce and inForceSince', () => {
  const changes = [change('2025-04', 1200000), change('2025-06', 1500000), change('2025-09', null)];
  it.each([
    ['2025-03', null, null],
    ['2025-04', 1200000, '2025-04'],
    ['2025-05', 1200000, '2025-04'],
    ['2025-06', 1500000, '2025-06'],
    ['2025-08', 1500000, '2025-06'],
    ['2025-09', null, null],
    ['2026-01', null, null],
  ])('in %s: %s since %s', (month, amount, since) => {
    expect(budgetInForce(changes, month)).toBe(amount);
    expect(inForceSince(changes, month)).toBe(since);
  });
});

describe('nextMonth and previousMonth', () => {
  it.each([
    ['2025-04', '2025-05'],
    ['2025-12', '2026-01'],
    ['0999-12', '1000-01'],
  ])('%s → %s', (from, to) => {
    expect(nextMonth(from)).toBe(to);
    expect(previousMonth(to)).toBe(from);
  });
});

describe('runStart', () => {
  const changes = [
    change('2025-01', 100),
    change('2025-04', 200),
    change('2025-06', null),
    change('2025-08', 300),
  ];
  it.each([
    ['2024-12', null],
    // A change of amount does not break the run; a removal does.
    ['2025-05', '2025-01'],
    ['2025-06', null],
    ['2025-07', null],
    ['2025-08', '2025-08'],
    ['2026-02', '2025-08'],
  ])('in %s: %s', (month, start) => expect(runStart(changes, month)).toBe(start));
});
