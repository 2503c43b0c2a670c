// The financial-year view as a CSV file: one line per budgeted category and month.
import { encodeField, inrText } from '../../frame/csv';
import { localStamp } from '../../frame/dates';
import type { YearView } from './model';

export const BUDGET_CSV_COLUMNS = [
  'category_id',
  'category_name',
  'month',
  'budget_paise',
  'budget_inr',
  'spent_paise',
  'spent_inr',
] as const;

export function budgetYearCsv(view: YearView): string {
  const lines = [BUDGET_CSV_COLUMNS.join(',')];
  for (const line of view.lines) {
    for (const cell of line.cells) {
      const budget = cell.budgetedMinor;
      lines.push(
        [
          line.category.id,
          line.category.name,
          cell.month,
          budget,
          budget === null ? null : inrText(budget),
          cell.spentMinor,
          inrText(cell.spentMinor),
        ]
          .map(encodeField)
          .join(','),
      );
    }
  }
  return lines.join('\r\n');
}

/** "budgets-FY2025-26-YYYYMMDD-HHmm.csv". */
export function budgetCsvName(startYear: number, now: Date = new Date()): string {
  return `budgets-FY${startYear}-${String((startYear + 1) % 100).padStart(2, '0')}-${localStamp(now)}.csv`;
}
