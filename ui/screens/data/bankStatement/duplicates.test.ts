import { describe, expect, it } from 'vitest';
import { descriptionKey, similarDescriptions } from './description';
import { findDuplicates, shiftDate, type Existing } from './duplicates';

const existing = (id: string, date: string, signedMinor: number, notes: string | null): Existing => ({
  id,
  date,
  signedMinor,
  notes,
});

describe('descriptions', () => {
  it.each<[string, string | null, string]>([
    ['reference numbers and punctuation go', 'UPI/412398/SWIGGY/Bangalore', 'UPI SWIGGY BANGALORE'],
    ['single letters go', 'A B COFFEE', 'COFFEE'],
    ['nothing', null, ''],
  ])('keys %s', (_name, text, key) => {
    expect(descriptionKey(text)).toBe(key);
  });

  it.each<[string, string | null, string | null, boolean]>([
    ['the same words with other numbers', 'UPI/1234/SWIGGY', 'UPI/9876/SWIGGY', true],
    ['one cut short', 'NEFT CR ACME PAYROLL SALARY APR', 'NEFT CR ACME PAYROLL', true],
    ['half of the shorter in common', 'POS AMAZON RETAIL', 'AMAZON PAY', true],
    ['different shops', 'UPI SWIGGY', 'ATM CASH WITHDRAWAL', false],
    ['two blank ones', '', null, true],
    ['equal digits only', '12345', '12345', true],
    ['different digits only', '12345', '12346', false],
    ['words against blank', 'RENT', null, false],
  ])('compares %s', (_name, a, b, alike) => {
    expect(similarDescriptions(a, b)).toBe(alike);
    expect(similarDescriptions(b, a)).toBe(alike);
  });
});

describe('findDuplicates', () => {
  const book = [
    existing('t1', '2026-04-01', -25000, 'UPI/111/SWIGGY'),
    existing('t2', '2026-04-02', 5000000, 'NEFT SALARY'),
    existing('t3', '2026-04-03', -5000, 'COFFEE'),
  ];

  it.each<[string, { date: string; signedMinor: number; notes: string | null }, string | null]>([
    ['the same row', { date: '2026-04-01', signedMinor: -25000, notes: 'UPI/111/SWIGGY' }, 't1'],
    [
      'a day later, another reference',
      { date: '2026-04-02', signedMinor: -25000, notes: 'UPI/999/SWIGGY' },
      't1',
    ],
    ['a day earlier', { date: '2026-04-01', signedMinor: 5000000, notes: 'NEFT SALARY' }, 't2'],
    ['two days off', { date: '2026-04-03', signedMinor: -25000, notes: 'UPI/111/SWIGGY' }, null],
    ['another amount', { date: '2026-04-01', signedMinor: -25100, notes: 'UPI/111/SWIGGY' }, null],
    ['money in, not out', { date: '2026-04-01', signedMinor: 25000, notes: 'UPI/111/SWIGGY' }, null],
    ['another description', { date: '2026-04-03', signedMinor: -5000, notes: 'PARKING' }, null],
  ])('matches %s', (_name, row, id) => {
    expect(findDuplicates([row], book)[0]?.id ?? null).toBe(id);
  });

  it('lets one existing row answer for one incoming row only', () => {
    const coffee = { date: '2026-04-03', signedMinor: -5000, notes: 'COFFEE' };
    expect(findDuplicates([coffee, coffee], book).map((m) => m?.id ?? null)).toEqual(['t3', null]);
  });

  it('prefers the same day over a neighbouring one', () => {
    const rows = [existing('a', '2026-04-01', -100, 'TEA'), existing('b', '2026-04-02', -100, 'TEA')];
    expect(findDuplicates([{ date: '2026-04-02', signedMinor: -100, notes: 'TEA' }], rows)[0]?.id).toBe('b');
  });

  it('crosses month and year ends', () => {
    expect(shiftDate('2026-12-31', 1)).toBe('2027-01-01');
    expect(shiftDate('2024-03-01', -1)).toBe('2024-02-29');
    const rows = [existing('x', '2026-12-31', -100, 'TEA')];
    expect(findDuplicates([{ date: '2027-01-01', signedMinor: -100, notes: 'TEA' }], rows)[0]?.id).toBe('x');
  });

  it('matches a day that does not exist only on the same text', () => {
    const rows = [existing('x', '2026-13-45', -100, 'TEA')];
    expect(findDuplicates([{ date: '2026-13-45', signedMinor: -100, notes: 'TEA' }], rows)[0]?.id).toBe('x');
    expect(findDuplicates([{ date: '2026-13-44', signedMinor: -100, notes: 'TEA' }], rows)[0]).toBeNull();
  });
});
