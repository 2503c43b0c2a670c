// Named date ranges the screens offer. A financial year runs 1 April to 31 March and is named by
// the calendar year it starts in ("FY 2025-26" starts 1 April 2025).
import { formatYmd, lastDayOfMonth, stepMonth } from './dates';

/** Inclusive "YYYY-MM-DD" bounds; an empty bound is open. */
export interface DateRange {
  from: string;
  to: string;
}

export type PeriodPreset =
  'this-month' | 'last-month' | 'this-fy' | 'last-fy' | 'calendar-year' | 'last-12-months' | 'all-time';

export const PERIOD_LABELS: Record<PeriodPreset, string> = {
  'this-month': 'This month',
  'last-month': 'Last month',
  'this-fy': 'This financial year',
  'last-fy': 'Last financial year',
  'calendar-year': 'Calendar year',
  'last-12-months': 'Last 12 months',
  'all-time': 'All time',
};

function parts(ymd: string): { year: number; month: number } {
  return { year: Number(ymd.slice(0, 4)), month: Number(ymd.slice(5, 7)) };
}

function monthRange(year: number, month: number): DateRange {
  return { from: formatYmd(year, month, 1), to: formatYmd(year, month, lastDayOfMonth(year, month)) };
}

/** The calendar year a financial year starts in, for a "YYYY-MM-DD" date. */
export function financialYearStart(ymd: string): number {
  const { year, month } = parts(ymd);
  return month >= 4 ? year : year - 1;
}

/** 1 April of `startYear` to 31 March of the next year. */
export function financialYearRange(startYear: number): DateRange {
  return { from: formatYmd(startYear, 4, 1), to: formatYmd(startYear + 1, 3, 31) };
}

/** "FY 2025-26". */
export function financialYearLabel(startYear: number): string {
  return `FY ${startYear}-${String((startYear + 1) % 100).padStart(2, '0')}`;
}

/** The range a preset names on the day `today` ("YYYY-MM-DD"). */
export function presetRange(preset: PeriodPreset, today: string): DateRange {
  const { year, month } = parts(today);
  switch (preset) {
    case 'this-month':
      return monthRange(year, month);
    case 'last-month': {
      const last = stepMonth(year, month, -1);
      return monthRange(last.year, last.month);
    }
    case 'this-fy':
      return financialYearRange(financialYearStart(today));
    case 'last-fy':
      return financialYearRange(financialYearStart(today) - 1);
    case 'calendar-year':
      return { from: formatYmd(year, 1, 1), to: formatYmd(year, 12, 31) };
    case 'last-12-months': {
      // The current month and the eleven before it.
      const first = stepMonth(year, month, -11);
      return { from: formatYmd(first.year, first.month, 1), to: monthRange(year, month).to };
    }
    case 'all-time':
      return { from: '', to: '' };
  }
}

/** The months ("YYYY-MM") a closed range touches, in order. */
export function monthsOf(range: DateRange): string[] {
  if (range.from === '' || range.to === '' || range.from > range.to) return [];
  const out: string[] = [];
  let at = parts(range.from);
  const end = parts(range.to);
  while (at.year * 12 + at.month <= end.year * 12 + end.month) {
    out.push(formatYmd(at.year, at.month, 1).slice(0, 7));
    at = stepMonth(at.year, at.month, 1);
  }
  return out;
}
