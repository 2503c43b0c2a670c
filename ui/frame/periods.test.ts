import { describe, expect, it } from 'vitest';
import {
  financialYearLabel,
  financialYearRange,
  financialYearStart,
  monthsOf,
  presetRange,
  type PeriodPreset,
} from './periods';

describe('financial years', () => {
  it.each([
    ['2025-03-31', 2024],
    ['2025-04-01', 2025],
    ['2026-01-15', 2025],
    ['2025-12-31', 2025],
  ])('%s falls in the year starting %i', (day, start) => {
    expect(financialYearStart(day)).toBe(start);
  });

  it('runs 1 April to 31 March and is named by both years', () => {
    expect(financialYearRange(2025)).toEqual({ from: '2025-04-01', to: '2026-03-31' });
    expect(financialYearLabel(2025)).toBe('FY 2025-26');
    expect(financialYearLabel(1999)).toBe('FY 1999-00');
  });
});

describe('preset ranges', () => {
  it.each<[PeriodPreset, string, string, string]>([
    ['this-month', '2024-02-10', '2024-02-01', '2024-02-29'],
    ['this-month', '2025-02-10', '2025-02-01', '2025-02-28'],
    ['last-month', '2025-01-31', '2024-12-01', '2024-12-31'],
    ['last-month', '2024-03-31', '2024-02-01', '2024-02-29'],
    ['this-fy', '2025-04-01', '2025-04-01', '2026-03-31'],
    ['this-fy', '2025-03-31', '2024-04-01', '2025-03-31'],
    ['last-fy', '2025-04-01', '2024-04-01', '2025-03-31'],
    ['last-fy', '2025-03-31', '2023-04-01', '2024-03-31'],
    ['calendar-year', '2025-07-04', '2025-01-01', '2025-12-31'],
    ['last-12-months', '2025-03-15', '2024-04-01', '2025-03-31'],
    ['last-12-months', '2024-12-01', '2024-01-01', '2024-12-31'],
    ['all-time', '2025-07-04', '', ''],
  ])('%s on %s is %s to %s', (preset, today, from, to) => {
    expect(presetRange(preset, today)).toEqual({ from, to });
  });
});

describe('months of a range', () => {
  it('lists each month touched, across a year end', () => {
    expect(monthsOf({ from: '2024-11-15', to: '2025-02-01' })).toEqual([
      '2024-11',
      '2024-12',
      '2025-01',
      '2025-02',
    ]);
    expect(monthsOf(financialYearRange(2025))).toHaveLength(12);
  });

  it.each([
    ['', '2025-01-01'],
    ['2025-02-01', '2025-01-01'],
  ])('is empty for an open or reversed range (%s to %s)', (from, to) => {
    expect(monthsOf({ from, to })).toEqual([]);
  });
});
