import { describe, expect, it } from 'vitest';
import { asExisting } from './load';
import type { CsvTransaction } from '../csvMapping';
import { accountRanges, matchRows, previewRows, rangesKey } from './plan';

const row = (over: Partial<CsvTransaction>): CsvTransaction => ({
  date: '2026-04-01',
  amountMinor: 100,
  type: 'expense',
  accountId: 'acc_a',
  categoryId: null,
  notes: 'TEA',
  ...over,
});

describe('accountRanges', () => {
  it('reads each account a day either side of its rows, leaving rows with an id out', () => {
    const ranges = accountRanges([
      row({ date: '2026-04-10' }),
      row({ date: '2026-03-31' }),
      row({ accountId: 'acc_b', date: '2026-01-01' }),
      row({ id: 'txn_1', date: '2020-01-01' }),
    ]);
    expect([...ranges]).toEqual([
      ['acc_a', { from: '2026-03-30', to: '2026-04-11' }],
      ['acc_b', { from: '2025-12-31', to: '2026-01-02' }],
    ]);
    expect(rangesKey(ranges)).toBe('acc_a:2026-03-30:2026-04-11|acc_b:2025-12-31:2026-01-02');
  });
});

describe('matchRows and previewRows', () => {
  const rows = [row({}), row({ type: 'income' }), row({ accountId: 'acc_b' }), row({ id: 'txn_1' })];
  const existing = new Map([
    ['acc_a', [{ id: 'e1', date: '2026-04-01', signedMinor: -100, notes: 'TEA' }]],
    ['acc_b', [{ id: 'e2', date: '2026-04-02', signedMinor: -100, notes: 'TEA' }]],
  ]);

  it('matches within the account and by the signed amount; rows with an id are never matched', () => {
    expect(matchRows(rows, existing).map((m) => m?.id ?? null)).toEqual(['e1', null, 'e2', null]);
  });

  it('skips a match unless the user unticked it, and writes what the user ticked to skip', () => {
    const matches = matchRows(rows, existing);
    const choices = new Map([
      [2, false],
      [3, true],
    ]);
    expect(previewRows(rows, [2, 3, 4, 5], matches, choices).map((p) => p.skip)).toEqual([
      false,
      true,
      true,
      false,
    ]);
  });
});

describe('asExisting', () => {
  it.each<[string, string, string, number]>([
    ['an expense of the account', 'acc_a', 'expense', -500],
    ['an income of the account', 'acc_a', 'income', 500],
    ['a transfer out of the account', 'acc_a', 'transfer', -500],
    ['a transfer into the account', 'acc_other', 'transfer', 500],
  ])('signs %s', (_name, accountId, type, signed) => {
    const row = { id: 't', date: '2026-01-01', notes: null, type, amountMinor: 500, accountId };
    expect(asExisting(row, 'acc_a').signedMinor).toBe(signed);
  });
});
