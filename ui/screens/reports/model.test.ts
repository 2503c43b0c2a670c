import { describe, expect, it } from 'vitest';
import {
  categoryReport,
  monthReport,
  monthWithin,
  savingsRate,
  tagReport,
  typeTotal,
  type CategorySum,
  type ReportCategory,
} from './model';

const cat = (id: string, name: string, parentId: string | null = null, deleted = false): ReportCategory => ({
  id,
  name,
  parentId,
  deleted,
});
const sum = (type: string, categoryId: string | null, totalMinor: number, count = 1): CategorySum => ({
  type,
  categoryId,
  totalMinor,
  count,
});

// The worked example's April: the reads have already left out the transfer, the deleted row and March.
const CATEGORIES = [
  cat('food', 'Food'),
  cat('rest', 'Restaurants', 'food'),
  cat('rent', 'Rent'),
  cat('sal', 'Salary'),
];
const APRIL: CategorySum[] = [
  sum('income', 'sal', 10000000),
  sum('expense', 'rent', 3000000),
  sum('expense', 'food', 800000),
  sum('expense', 'rest', 200000),
  sum('investment_out', null, 500000),
];

describe('spending by category', () => {
  it('counts a child category in its parent, lists it under it, and sorts by amount (worked example)', () => {
    const report = categoryReport(APRIL, 'expense', CATEGORIES);
    expect(report.totalMinor).toBe(4000000);
    expect(report.count).toBe(3);
    expect(report.groups).toEqual([
      { categoryId: 'rent', name: 'Rent', totalMinor: 3000000, count: 1, share: 75, children: [] },
      {
        categoryId: 'food',
        name: 'Food',
        totalMinor: 1000000,
        count: 2,
        share: 25,
        children: [{ categoryId: 'rest', name: 'Restaurants', totalMinor: 200000, count: 1, share: 5 }],
      },
    ]);
  });

  it('keeps investment rows out of spending and income; they have their own totals', () => {
    expect(categoryReport(APRIL, 'income', CATEGORIES).groups.map((g) => [g.name, g.totalMinor])).toEqual([
      ['Salary', 10000000],
    ]);
    expect(typeTotal(APRIL, 'investment_out')).toEqual({ totalMinor: 500000, count: 1 });
    expect(typeTotal(APRIL, 'investment_in')).toEqual({ totalMinor: 0, count: 0 });
  });

  it.each<[string, CategorySum[], ReportCategory[], Array<[string | null, string, number]>]>([
    ['no category reads as Uncategorised', [sum('expense', null, 500)], [], [[null, 'Uncategorised', 500]]],
    [
      'a category the book never had reads as Uncategorised, merged with rows without one',
      [sum('expense', null, 500), sum('expense', 'gone', 300)],
      [],
      [[null, 'Uncategorised', 800]],
    ],
    [
      'a deleted category keeps its rows under its own name',
      [sum('expense', 'old', 700)],
      [cat('old', 'Fuel', null, true)],
      [['old', 'Fuel (deleted)', 700]],
    ],
    [
      'a child of a deleted parent stands alone, as on the Categories screen and in Budgets',
      [sum('expense', 'kid', 700), sum('expense', 'old', 100)],
      [cat('old', 'Travel', null, true), cat('kid', 'Taxi', 'old')],
      [
        ['kid', 'Taxi', 700],
        ['old', 'Travel (deleted)', 100],
      ],
    ],
    [
      'a deleted child still counts in its live parent',
      [sum('expense', 'gone', 700), sum('expense', 'food', 100)],
      [cat('food', 'Food'), cat('gone', 'Takeaway', 'food', true)],
      [['food', 'Food', 800]],
    ],
    [
      'categories in a parent loop, or nested deeper than one level, stand alone',
      [sum('expense', 'a', 100), sum('expense', 'b', 50), sum('expense', 'deep', 20)],
      [
        cat('a', 'A', 'b'),
        cat('b', 'B', 'a'),
        cat('top', 'Top'),
        cat('mid', 'Mid', 'top'),
        cat('deep', 'Deep', 'mid'),
      ],
      [
        ['a', 'A', 100],
        ['b', 'B', 50],
        ['deep', 'Deep', 20],
      ],
    ],
    [
      'equal amounts sort by name, ignoring case',
      [sum('expense', 'z', 100), sum('expense', 'y', 100)],
      [cat('z', 'zebra'), cat('y', 'Yak')],
      [
        ['y', 'Yak', 100],
        ['z', 'zebra', 100],
      ],
    ],
  ])('%s', (_, sums, categories, expected) => {
    const groups = categoryReport(sums, 'expense', categories).groups;
    expect(groups.map((g) => [g.categoryId, g.name, g.totalMinor])).toEqual(expected);
  });

  it('is empty, with a zero total, when the period has no such rows', () => {
    expect(categoryReport([], 'expense', CATEGORIES)).toEqual({ groups: [], totalMinor: 0, count: 0 });
  });

  it('gives shares that round halves up and stay within 0 to 100', () => {
    const shares = categoryReport(
      [sum('expense', 'a', 1), sum('expense', 'b', 1), sum('expense', 'c', 6)],
      'expense',
      [cat('a', 'A'), cat('b', 'B'), cat('c', 'C')],
    ).groups.map((g) => g.share);
    expect(shares).toEqual([75, 13, 13]);
  });
});

describe('savings rate', () => {
  it.each([
    [5500000, 10000000, '55.0%'],
    [1, 3, '33.3%'],
    [2, 3, '66.7%'],
    [5505, 10000, '55.1%'], // an exact half rounds away from zero
    [-2000, 10000, '\u221220.0%'], // the minus sign money is drawn with
    [-1, 100000, '0.0%'], // too small to show a sign
    [10000, 10000, '100.0%'],
    [0, 10000, '0.0%'],
    [500, 0, '—'],
    [-500, 0, '—'],
  ])('net %i of income %i reads %s', (net, income, text) => {
    expect(savingsRate(net, income)).toBe(text);
  });
});

describe('income and spending by month', () => {
  it('fills every month of the period and nets as the Overview does (worked example)', () => {
    const { lines, total } = monthReport(
      [
        {
          yearMonth: '2025-04',
          incomeMinor: 10000000,
          expenseMinor: 4000000,
          investmentOutMinor: 500000,
          investmentInMinor: 0,
        },
      ],
      ['2025-04', '2025-05'],
    );
    expect(lines).toEqual([
      {
        yearMonth: '2025-04',
        incomeMinor: 10000000,
        expenseMinor: 4000000,
        investmentOutMinor: 500000,
        investmentInMinor: 0,
        netMinor: 5500000,
        savingsRate: '55.0%',
      },
      {
        yearMonth: '2025-05',
        incomeMinor: 0,
        expenseMinor: 0,
        investmentOutMinor: 0,
        investmentInMinor: 0,
        netMinor: 0,
        savingsRate: '—',
      },
    ]);
    expect(total).toMatchObject({ incomeMinor: 10000000, netMinor: 5500000, savingsRate: '55.0%' });
  });

  it('adds withdrawals back into net saved', () => {
    const { lines } = monthReport(
      [
        {
          yearMonth: '2025-06',
          incomeMinor: 0,
          expenseMinor: 1000,
          investmentOutMinor: 0,
          investmentInMinor: 4000,
        },
      ],
      ['2025-06'],
    );
    expect(lines[0]).toMatchObject({ netMinor: 3000, savingsRate: '—' });
  });

  it.each([
    ['2025-04', { from: '2025-04-01', to: '2026-03-31' }, { from: '2025-04-01', to: '2025-04-30' }],
    ['2024-02', { from: '2024-01-01', to: '2024-12-31' }, { from: '2024-02-01', to: '2024-02-29' }],
    ['2025-02', { from: '2025-01-01', to: '2025-12-31' }, { from: '2025-02-01', to: '2025-02-28' }],
    ['2025-03', { from: '2025-03-10', to: '2025-03-20' }, { from: '2025-03-10', to: '2025-03-20' }],
  ])('the part of %s inside %o is %o', (month, range, within) => {
    expect(monthWithin(month, range)).toEqual(within);
  });
});

describe('spending by tag', () => {
  it('counts a row under each of its tags, keeps the first spelling, and sets untagged apart', () => {
    const report = tagReport([
      { tags: 'Trip; food', totalMinor: 1000, count: 1 },
      { tags: 'trip', totalMinor: 500, count: 2 },
      { tags: ' ; ', totalMinor: 70, count: 1 },
      { tags: null, totalMinor: 30, count: 1 },
      { tags: 'Food;FOOD', totalMinor: 5, count: 1 },
    ]);
    expect(report.lines).toEqual([
      { tag: 'Trip', totalMinor: 1500, count: 3 },
      { tag: 'food', totalMinor: 1005, count: 2 },
    ]);
    expect(report.untagged).toEqual({ totalMinor: 100, count: 2 });
    expect(report.multiTagged).toBe(1);
  });

  it("groups by the back end's tag keys, so a line is what its drill-down finds, spelled as first written", () => {
    // "cafe" was written first; the field sorting first ("Café") does not decide the spelling.
    const report = tagReport([
      { tags: 'Café', tagKeys: 'cafe', totalMinor: 10000, count: 1, firstAt: 20 },
      { tags: 'cafe ', tagKeys: 'cafe', totalMinor: 5000, count: 1, firstAt: 10 },
      { tags: 'Café; CAFE', tagKeys: 'cafe;cafe', totalMinor: 7, count: 1, firstAt: 30 },
      { tags: ' ; ', tagKeys: ';', totalMinor: 70, count: 1, firstAt: 5 },
    ]);
    expect(report.lines).toEqual([{ tag: 'cafe', totalMinor: 15007, count: 3 }]);
    expect(report.untagged).toEqual({ totalMinor: 70, count: 1 });
    expect(report.multiTagged).toBe(0);
  });
});
