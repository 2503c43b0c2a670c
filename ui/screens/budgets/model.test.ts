import { describe, expect, it } from 'vitest';
import type { Category } from '../../frame/tables/category';
import {
  budgetableCategories,
  countsIn,
  monthView,
  yearView,
  type BudgetInputs,
  type CategoryChange,
} from './model';

const cat = (id: string, name: string, kind = 'expense', parentId: string | null = null): Category => ({
  id,
  bookId: 'book_1',
  name,
  kind,
  color: null,
  icon: null,
  parentId,
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
});

// Live categories only, as the screen reads them: cat_old was deleted, so it is absent here,
// and its child cat_orphan now stands on its own.
const CATEGORIES = [
  cat('cat_groc', 'Groceries'),
  cat('cat_veg', 'Vegetables', 'expense', 'cat_groc'),
  cat('cat_rent', 'Rent'),
  cat('cat_salary', 'Salary', 'income'),
  cat('cat_orphan', 'Orphan', 'expense', 'cat_old'),
];

const change = (categoryId: string, month: string, amountMinor: number | null): CategoryChange => ({
  categoryId,
  month,
  amountMinor,
  updatedAt: 1,
});

const INPUTS: BudgetInputs = {
  categories: CATEGORIES,
  // cat_gone was a sub-category of Groceries.
  deletedCategories: [
    { id: 'cat_old', parentId: null },
    { id: 'cat_gone', parentId: 'cat_groc' },
  ],
  changes: [
    change('cat_groc', '2025-04', 1200000),
    // Neither an income category nor a deleted one is shown, whatever rows they have.
    change('cat_salary', '2025-04', 5000000),
    change('cat_old', '2025-04', 100000),
  ],
  rollover: new Set(['cat_groc']),
  spending: [
    { month: '2025-04', categoryId: 'cat_groc', spentMinor: 1000000 },
    { month: '2025-04', categoryId: 'cat_veg', spentMinor: 50000 },
    { month: '2025-05', categoryId: 'cat_groc', spentMinor: 1500000 },
    { month: '2025-05', categoryId: 'cat_rent', spentMinor: 2500000 },
    { month: '2025-05', categoryId: null, spentMinor: 7000 },
    { month: '2025-05', categoryId: 'cat_old', spentMinor: 3000 },
    { month: '2025-05', categoryId: 'cat_orphan', spentMinor: 2000 },
  ],
};

describe('countsIn and budgetableCategories', () => {
  it('counts a child in its live parent, and a child of a deleted parent in itself', () => {
    expect(Object.fromEntries(countsIn(CATEGORIES))).toEqual({
      cat_groc: 'cat_groc',
      cat_veg: 'cat_groc',
      cat_rent: 'cat_rent',
      cat_salary: 'cat_salary',
      cat_orphan: 'cat_orphan',
    });
  });

  it('offers live top-level expense categories by name', () => {
    expect(budgetableCategories(CATEGORIES).map((c) => c.id)).toEqual(['cat_groc', 'cat_orphan', 'cat_rent']);
  });
});

describe('monthView', () => {
  it("counts a child's spending in its parent's budget", () => {
    const april = monthView(INPUTS, '2025-04');
    expect(
      april.lines.map((l) => [l.category.name, l.budgetedMinor, l.spentMinor, l.availableMinor]),
    ).toEqual([['Groceries', 1200000, 1050000, 150000]]);
    expect(april.lines[0]?.sinceMonth).toBe('2025-04');
    expect(april.notBudgeted).toEqual([]);
  });

  it('carries the rollover, totals the lines and lists what no budget covers, largest first', () => {
    const may = monthView(INPUTS, '2025-05');
    expect(may.lines.map((l) => [l.carriedMinor, l.availableMinor, l.rollover])).toEqual([
      [150000, -150000, true],
    ]);
    expect([may.budgetedMinor, may.spentMinor, may.availableMinor]).toEqual([1200000, 1500000, -150000]);
    expect(may.notBudgeted).toEqual([
      { home: { kind: 'category', id: 'cat_rent' }, name: 'Rent', spentMinor: 2500000 },
      { home: { kind: 'none' }, name: '', spentMinor: 7000 },
      { home: { kind: 'deleted', id: 'cat_old' }, name: '', spentMinor: 3000 },
      { home: { kind: 'category', id: 'cat_orphan' }, name: 'Orphan', spentMinor: 2000 },
    ]);
    expect(may.notBudgetedMinor).toBe(2512000);
  });

  it("counts a deleted child's spending in its live parent, as Reports and the parent's link do", () => {
    const march = monthView(
      {
        ...INPUTS,
        spending: [...INPUTS.spending, { month: '2025-03', categoryId: 'cat_gone', spentMinor: 800 }],
      },
      '2025-03',
    );
    expect(march.notBudgeted).toEqual([
      { home: { kind: 'category', id: 'cat_groc' }, name: 'Groceries', spentMinor: 800 },
    ]);
    const april = monthView(
      {
        ...INPUTS,
        spending: [...INPUTS.spending, { month: '2025-04', categoryId: 'cat_gone', spentMinor: 900 }],
      },
      '2025-04',
    );
    expect(april.lines.map((l) => [l.category.name, l.spentMinor])).toEqual([['Groceries', 1050900]]);
    expect(april.notBudgeted).toEqual([]);
  });

  it('is empty before any budget, with all spending not budgeted', () => {
    const march = monthView(
      { ...INPUTS, spending: [{ month: '2025-03', categoryId: 'cat_veg', spentMinor: 900 }] },
      '2025-03',
    );
    expect(march.lines).toEqual([]);
    expect([march.budgetedMinor, march.spentMinor, march.availableMinor, march.notBudgetedMinor]).toEqual([
      0, 0, 0, 900,
    ]);
    expect(march.notBudgeted[0]?.home).toEqual({ kind: 'category', id: 'cat_groc' });
  });
});

describe('yearView', () => {
  const MONTHS = ['2025-03', '2025-04', '2025-05'];
  it('lines each category budgeted in any month, budget against spent, with totals', () => {
    const inputs = { ...INPUTS, changes: [...INPUTS.changes, change('cat_rent', '2025-05', 2500000)] };
    const year = yearView(inputs, MONTHS);
    expect(
      year.lines.map((l) => [l.category.name, l.cells.map((c) => [c.budgetedMinor, c.spentMinor])]),
    ).toEqual([
      [
        'Groceries',
        [
          [null, 0],
          [1200000, 1050000],
          [1200000, 1500000],
        ],
      ],
      [
        'Rent',
        [
          [null, 0],
          [null, 0],
          [2500000, 2500000],
        ],
      ],
    ]);
    expect(year.lines.map((l) => [l.budgetedMinor, l.spentMinor])).toEqual([
      [2400000, 2550000],
      [2500000, 2500000],
    ]);
    expect(year.totals.map((t) => [t.budgetedMinor, t.spentMinor])).toEqual([
      [0, 0],
      [1200000, 1050000],
      [3700000, 4000000],
    ]);
    expect([year.budgetedMinor, year.spentMinor]).toEqual([4900000, 5050000]);
  });

  it('has no lines without budgets', () => {
    expect(yearView({ ...INPUTS, changes: [] }, MONTHS).lines).toEqual([]);
  });
});

describe('budgets stored unreadable', () => {
  // Written around the form (an old import, another program): negative, a fraction, beyond exact.
  it.each([-100, 1200.5, 2 ** 53])('shows %d as an unreadable line, summed nowhere', (amount) => {
    const inputs = { ...INPUTS, changes: [...INPUTS.changes, change('cat_rent', '2025-05', amount)] };
    const may = monthView(inputs, '2025-05');
    expect(may.lines.map((l) => [l.category.name, l.unreadable])).toEqual([
      ['Groceries', false],
      ['Rent', true],
    ]);
    expect([may.budgetedMinor, may.spentMinor, may.availableMinor]).toEqual([1200000, 1500000, -150000]);
    // Its spending is no budget's: it stays under Not budgeted.
    expect(may.notBudgeted[0]).toEqual({
      home: { kind: 'category', id: 'cat_rent' },
      name: 'Rent',
      spentMinor: 2500000,
    });
    const year = yearView(inputs, ['2025-05']);
    expect(year.lines.map((l) => [l.category.name, l.cells[0]?.budgetedMinor])).toEqual([
      ['Groceries', 1200000],
      ['Rent', null],
    ]);
    expect(year.lines[1]?.unreadable).toBe(true);
    expect(year.budgetedMinor).toBe(1200000);
  });
});
