import { describe, expect, it } from 'vitest';
import type { Category } from '../../frame/tables/category';
import { yearView } from './model';
import { budgetCsvName, budgetYearCsv } from './yearCsv';

const category = (id: string, name: string) =>
  ({ id, bookId: 'b', name, kind: 'expense', color: null, icon: null, parentId: null }) as Category;

describe('budgetYearCsv', () => {
  it('writes a line per category and month, the budget empty where none, names quoted when they must be', () => {
    const view = yearView(
      {
        categories: [category('cat_1', 'Food, "home"')],
        deletedCategories: [],
        changes: [{ categoryId: 'cat_1', month: '2025-05', amountMinor: 1200050, updatedAt: 1 }],
        rollover: new Set(),
        spending: [{ month: '2025-05', categoryId: 'cat_1', spentMinor: 5 }],
      },
      ['2025-04', '2025-05'],
    );
    expect(budgetYearCsv(view).split('\r\n')).toEqual([
      'category_id,category_name,month,budget_paise,budget_inr,spent_paise,spent_inr',
      'cat_1,"Food, ""home""",2025-04,,,0,0.00',
      'cat_1,"Food, ""home""",2025-05,1200050,12000.50,5,0.05',
    ]);
  });

  it('is the header alone without budgets', () => {
    expect(
      budgetYearCsv(
        yearView(
          { categories: [], deletedCategories: [], changes: [], rollover: new Set(), spending: [] },
          [],
        ),
      ),
    ).toBe('category_id,category_name,month,budget_paise,budget_inr,spent_paise,spent_inr');
  });

  it('names the file after the financial year', () => {
    expect(budgetCsvName(2025, new Date(2026, 0, 5, 9, 7))).toBe('budgets-FY2025-26-20260105-0907.csv');
  });
});
