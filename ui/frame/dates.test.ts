import { describe, expect, it } from 'vitest';
import { lastDayOfMonth, localStamp, localToday, monthLabel, SHORT_MONTH_NAMES, stepMonth } from './dates';

describe('dates', () => {
  it('takes today from the local calendar', () => {
    expect(localToday(new Date(2026, 0, 5, 0, 30))).toBe('2026-01-05');
  });

  it.each([
    [2028, 2, 29],
    [2026, 2, 28],
    [2026, 4, 30],
    [2026, 12, 31],
  ])('last day of %d-%d is %d', (y, m, d) => {
    expect(lastDayOfMonth(y, m)).toBe(d);
  });

  it.each([
    [2026, 1, -1, 2025, 12],
    [2026, 12, 1, 2027, 1],
    [2026, 5, 1, 2026, 6],
    [2026, 3, -15, 2024, 12],
  ])('%d-%d stepped by %d is %d-%d', (y, m, delta, ey, em) => {
    expect(stepMonth(y, m, delta)).toEqual({ year: ey, month: em });
  });

  it.each([
    [2026, 1, 'January 2026', 'Jan'],
    [2025, 9, 'September 2025', 'Sep'],
    [2026, 12, 'December 2026', 'Dec'],
  ])('names %d-%d', (year, month, label, short) => {
    expect(monthLabel(year, month)).toBe(label);
    expect(SHORT_MONTH_NAMES[month - 1]).toBe(short);
  });

  it('stamps file names with the local date and time', () => {
    expect(localStamp(new Date(2026, 3, 28, 9, 5))).toBe('20260428-0905');
  });
});
