import { describe, expect, it } from 'vitest';
import { NO_ADDRESS } from '../../frame/transactionsAddress';
import { filterToSave, filterToUse, presetShown } from './datePresets';

const params = (search: string) => Object.fromEntries(new URLSearchParams(search));

describe('a saved search and its date preset', () => {
  // Saved on 18 Dec 2026 from "This month"; used on 10 Feb 2027 it is February's search.
  it.each([
    [
      'this month moves with the calendar',
      '?from=2026-12-01&to=2026-12-31&q=rent',
      { period: 'this-month', q: 'rent' },
      { from: '2027-02-01', to: '2027-02-28', q: 'rent' },
    ],
    [
      'last month too',
      '?from=2026-11-01&to=2026-11-30',
      { period: 'last-month' },
      { from: '2027-01-01', to: '2027-01-31' },
    ],
    [
      'this financial year',
      '?from=2026-04-01&to=2027-03-31&type=expense',
      { period: 'this-fy', type: 'expense' },
      { from: '2026-04-01', to: '2027-03-31', type: 'expense' },
    ],
    [
      'last financial year',
      '?from=2025-04-01&to=2026-03-31',
      { period: 'last-fy' },
      { from: '2025-04-01', to: '2026-03-31' },
    ],
    [
      'dates of no preset stay as typed',
      '?from=2026-12-02&to=2026-12-31',
      { from: '2026-12-02', to: '2026-12-31' },
      { from: '2026-12-02', to: '2026-12-31' },
    ],
    ['no dates stay none', '?q=rent', { q: 'rent' }, { q: 'rent' }],
  ])('%s', (_, shown, saved, used) => {
    const stored = filterToSave(shown, '2026-12-18');
    expect(params(stored)).toEqual(saved);
    expect(params(filterToUse(stored, '2027-02-10'))).toEqual(used);
  });

  it('a stored preset that is not one is dropped, leaving the rest', () => {
    expect(params(filterToUse('?period=next-decade&q=rent', '2027-02-10'))).toEqual({ q: 'rent' });
  });

  it('shows the preset the address holds today', () => {
    expect(presetShown({ ...NO_ADDRESS, from: '2026-12-01', to: '2026-12-31' }, '2026-12-18')).toBe(
      'this-month',
    );
    expect(presetShown({ ...NO_ADDRESS, from: '2026-12-01', to: '2026-12-30' }, '2026-12-18')).toBe('');
    expect(presetShown({ ...NO_ADDRESS, month: '2026-12' }, '2026-12-18')).toBe('');
  });
});
