import { describe, expect, it } from 'vitest';
import {
  currentMonth,
  lastDayOfMonth,
  localStamp,
  localToday,
  monthKey,
  monthLabel,
  shortDate,
  SHORT_MONTH_NAMES,
  stepMonth,
} from './dates';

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

describe('months', () => {
  it('takes the current month from the local calendar', () => {
    expect(currentMonth(new Date(2026, 0, 1, 0, 30))).toEqual({ year: 2026, month: 1 });
    expect(currentMonth(new Date(2025, 11, 31, 23, 59))).toEqual({ year: 2025, month: 12 });
  });

  it.each([
    [{ year: 2026, month: 3 }, '2026-03'],
    [{ year: 2025, month: 12 }, '2025-12'],
    [{ year: 999, month: 1 }, '0999-01'],
  ])('the key of %o is %s', (month, key) => {
    expect(monthKey(month)).toBe(key);
  });
});

describe('shortDate', () => {
  it.each([
    ['2025-03-05', '05 Mar 25'],
    ['2026-04-28', '28 Apr 26'],
    ['2025-01-05', '05 Jan 25'],
    ['2024-12-31', '31 Dec 24'],
    ['2026-12-31', '31 Dec 26'],
    ['2000-01-01', '01 Jan 00'],
    // Unpadded parts still read as a date.
    ['2025-3-5', '05 Mar 25'],
    // No month 0 or 13.
    ['2025-00-05', '2025-00-05'],
    ['2025-13-05', '2025-13-05'],
    ['2026-13-01', '2026-13-01'],
    // Not three parts.
    ['2025-03', '2025-03'],
    ['05/03/2025', '05/03/2025'],
    ['28/04/2026', '28/04/2026'],
    ['soon', 'soon'],
    ['', ''],
  ])('%o as %o', (text, shown) => {
    expect(shortDate(text)).toBe(shown);
  });
});
