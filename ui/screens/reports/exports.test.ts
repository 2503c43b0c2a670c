import { describe, expect, it } from 'vitest';
import { parseCsvRows } from '../../frame/csv';
import { categoryCsv, monthCsv, tagCsv } from './exports';
import { categoryReport, monthReport, tagReport } from './model';

const FY = { from: '2025-04-01', to: '2026-03-31' };

describe('report CSV files', () => {
  it('lists each category, its children named with their parent, and the total', () => {
    const report = categoryReport(
      [
        { type: 'expense', categoryId: 'food', totalMinor: 800000, count: 1 },
        { type: 'expense', categoryId: 'rest', totalMinor: 200000, count: 1 },
        { type: 'expense', categoryId: 'rent', totalMinor: 3000000, count: 1 },
      ],
      'expense',
      [
        { id: 'food', name: 'Food', parentId: null, deleted: false },
        { id: 'rest', name: 'Restaurants', parentId: 'food', deleted: false },
        { id: 'rent', name: 'Rent', parentId: null, deleted: false },
      ],
    );
    const file = categoryCsv(report, 'spending', FY);
    expect(file.fileName).toBe('varnel-spending-by-category-2025-04-01-to-2026-03-31.csv');
    expect(parseCsvRows(file.text)).toEqual([
      ['category', 'child_category', 'amount_inr', 'share_percent', 'transactions'],
      ['Rent', '', '30000.00', '75', '1'],
      ['Food', '', '10000.00', '25', '2'],
      ['Food', 'Restaurants', '2000.00', '5', '1'],
      ['Total', '', '40000.00', '100', '3'],
    ]);
  });

  it('writes months with a plain minus and no rate where there was no income', () => {
    const { lines, total } = monthReport(
      [
        {
          yearMonth: '2025-04',
          incomeMinor: 10000,
          expenseMinor: 12000,
          investmentOutMinor: 0,
          investmentInMinor: 0,
        },
      ],
      ['2025-04', '2025-05'],
    );
    expect(parseCsvRows(monthCsv(lines, total, FY).text).slice(1)).toEqual([
      ['2025-04', '100.00', '120.00', '0.00', '0.00', '-20.00', '-20.0'],
      ['2025-05', '0.00', '0.00', '0.00', '0.00', '0.00', ''],
      ['Total', '100.00', '120.00', '0.00', '0.00', '-20.00', '-20.0'],
    ]);
  });

  it('ends the tags with the spending that has none', () => {
    const report = tagReport([
      { tags: 'Trip, "Goa"', totalMinor: 500, count: 1 },
      { tags: null, totalMinor: 250, count: 2 },
    ]);
    expect(parseCsvRows(tagCsv(report, FY).text)).toEqual([
      ['tag', 'amount_inr', 'transactions'],
      ['Trip, "Goa"', '5.00', '1'],
      ['(no tag)', '2.50', '2'],
    ]);
  });
});
