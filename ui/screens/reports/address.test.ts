import { describe, expect, it } from 'vitest';
import {
  DEFAULT_REPORTS,
  monthCap,
  periodRange,
  periodTitle,
  readReportsAddress,
  reportsSearch,
  type ReportPeriod,
  type ReportsAddress,
} from './address';

const read = (query: string) => readReportsAddress(new URLSearchParams(query));

describe('the reports address', () => {
  it.each<[string, string, Partial<ReportsAddress>]>([
    ['nothing set reads the defaults', '', {}],
    ['a view and a preset', 'view=month&period=last-fy', { view: 'month', period: 'last-fy' }],
    ['an unknown view or period falls back', 'view=pie&period=forever', {}],
    ['all-time is not offered here', 'period=all-time', {}],
    [
      'a custom range keeps valid dates',
      'period=custom&from=2025-04-01&to=2025-06-30',
      { period: 'custom', from: '2025-04-01', to: '2025-06-30' },
    ],
    [
      'a custom range drops a date that does not read',
      'period=custom&from=2025-13-01&to=x',
      { period: 'custom' },
    ],
    [
      'From and To count only for a custom period',
      'period=last-month&from=2025-04-01',
      { period: 'last-month' },
    ],
    ['a net-worth span of 24 or 36 months', 'view=net-worth&months=36', { view: 'net-worth', months: 36 }],
    ['any other span falls back to 12', 'months=18', {}],
  ])('%s', (_, query, expected) => {
    expect(read(query)).toEqual({ ...DEFAULT_REPORTS, ...expected });
  });

  it('writes what it reads, leaving defaults out', () => {
    const address: ReportsAddress = {
      view: 'tag',
      period: 'custom',
      from: '2024-02-01',
      to: '2024-02-29',
      months: 24,
    };
    const search = reportsSearch(address);
    expect(search).toBe('?view=tag&period=custom&from=2024-02-01&to=2024-02-29&months=24');
    expect(read(search.slice(1))).toEqual(address);
    expect(reportsSearch(DEFAULT_REPORTS)).toBe('');
  });
});

describe('the period a report covers', () => {
  it.each<[Partial<ReportsAddress>, string, ReturnType<typeof periodRange>]>([
    // 31 March is the last day of the year that began the April before.
    [{ period: 'this-fy' }, '2025-03-31', { ok: true, range: { from: '2024-04-01', to: '2025-03-31' } }],
    [{ period: 'this-fy' }, '2025-04-01', { ok: true, range: { from: '2025-04-01', to: '2026-03-31' } }],
    [{ period: 'last-fy' }, '2025-04-01', { ok: true, range: { from: '2024-04-01', to: '2025-03-31' } }],
    // A leap February, seen from March and from within.
    [{ period: 'last-month' }, '2024-03-01', { ok: true, range: { from: '2024-02-01', to: '2024-02-29' } }],
    [{ period: 'this-month' }, '2023-02-28', { ok: true, range: { from: '2023-02-01', to: '2023-02-28' } }],
    [
      { period: 'custom', from: '2024-02-29', to: '2024-02-29' },
      '2025-01-01',
      { ok: true, range: { from: '2024-02-29', to: '2024-02-29' } },
    ],
    [
      { period: 'custom', from: '2025-01-01' },
      '2025-01-01',
      { ok: false, reason: 'Choose a From and a To date.' },
    ],
    [
      { period: 'custom', from: '2025-02-01', to: '2025-01-31' },
      '2025-01-01',
      { ok: false, reason: 'From must not be after To.' },
    ],
    // Centuries of empty months are refused before anything is read.
    [
      { period: 'custom', from: '1899-12-31', to: '2025-01-31' },
      '2025-01-01',
      { ok: false, reason: 'From must be 1 Jan 1900 or later.' },
    ],
    [
      { period: 'custom', from: '0001-01-01', to: '9999-12-31' },
      '2025-01-01',
      { ok: false, reason: 'From must be 1 Jan 1900 or later.' },
    ],
    [
      { period: 'custom', from: '2025-01-01', to: '2101-01-01' },
      '2025-01-01',
      { ok: false, reason: 'To must be 31 Dec 2100 or earlier.' },
    ],
    [
      { period: 'custom', from: '1900-01-01', to: '2100-12-31' },
      '2025-01-01',
      { ok: true, range: { from: '1900-01-01', to: '2100-12-31' } },
    ],
  ])('%o on %s', (choice, today, expected) => {
    expect(periodRange({ ...DEFAULT_REPORTS, ...choice }, today)).toEqual(expected);
  });
});

describe('the months By month draws', () => {
  it.each<[string, string, ReturnType<typeof monthCap>]>([
    ['2015-05-31', '2025-04-30', { ok: true }],
    // 120 months counted by the months touched, not by days.
    ['2015-05-31', '2025-04-01', { ok: true }],
    [
      '2015-04-30',
      '2025-04-10',
      {
        ok: false,
        reason: 'By month shows at most 120 months, and this range covers 121.',
        last: { from: '2015-05-01', to: '2025-04-10' },
      },
    ],
    [
      '1900-01-01',
      '2100-12-31',
      {
        ok: false,
        reason: 'By month shows at most 120 months, and this range covers 2,412.',
        last: { from: '2091-01-01', to: '2100-12-31' },
      },
    ],
  ])('from %s to %s', (from, to, expected) => {
    expect(monthCap({ from, to })).toEqual(expected);
  });
});

describe('the period title', () => {
  it.each<[ReportPeriod, string, string, string]>([
    ['this-fy', '2025-04-01', '2026-03-31', 'FY 2025-26'],
    ['last-fy', '2024-04-01', '2025-03-31', 'FY 2024-25'],
    ['last-month', '2024-02-01', '2024-02-29', 'February 2024'],
    ['calendar-year', '2025-01-01', '2025-12-31', '1 Jan 2025 – 31 Dec 2025'],
    ['custom', '2025-03-09', '2025-04-10', '9 Mar 2025 – 10 Apr 2025'],
  ])('%s from %s to %s is %s', (period, from, to, title) => {
    expect(periodTitle(period, { from, to })).toBe(title);
  });
});
