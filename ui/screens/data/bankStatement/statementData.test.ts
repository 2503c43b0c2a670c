import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb } from '../../../frame/testing/fakeDb';

vi.mock('../../../frame/db', () => import('../../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import {
  insertTransactionsAtOnce,
  listAccountRowsBetween,
  listCategorisedUses,
  readSetting,
  softDeleteTransactionsAtOnce,
  writeSetting,
} from './statementData';

// The bridge binds parameters in the order the placeholders first appear in the text.
const fakeDbStatements: [string, () => Promise<unknown>][] = [
  ['the account read', () => listAccountRowsBetween('b', 'a', '2026-01-01', '2026-01-02')],
  ['the uses read', () => listCategorisedUses('b')],
  [
    'the batch insert',
    () =>
      insertTransactionsAtOnce('b', [
        {
          date: '2026-01-01',
          amountMinor: 1,
          type: 'expense',
          accountId: 'a',
          categoryId: null,
          notes: null,
        },
      ]),
  ],
  ['the undo', () => softDeleteTransactionsAtOnce(['t'])],
  ['the setting read', () => readSetting('k')],
  ['the setting write', () => writeSetting('k', 'v')],
];

beforeEach(() => {
  fakeDb.calls.length = 0;
  fakeDb.answers.length = 0;
  fakeDb.rows = [];
});

describe('statement import statements', () => {
  it('sends every row of an import as one parameter of one statement, ids first', async () => {
    const hostile = "x'); DROP TABLE transaction_; --";
    const ids = await insertTransactionsAtOnce(
      'book_1',
      [
        {
          date: '2026-04-01',
          amountMinor: 100,
          type: 'expense',
          accountId: 'acc_1',
          categoryId: null,
          notes: hostile,
        },
        {
          date: '2026-04-02',
          amountMinor: 200,
          type: 'income',
          accountId: 'acc_1',
          categoryId: 'cat_1',
          notes: null,
        },
      ],
      7,
    );
    expect(ids).toHaveLength(2);
    expect(ids[0]).toMatch(/^txn_[0-9A-Z]{26}$/);
    expect(fakeDb.calls).toHaveLength(1);
    const [call] = fakeDb.calls;
    expect(call?.sql).not.toContain(hostile);
    expect(call?.params.slice(0, 2)).toEqual(['book_1', 7]);
    expect(JSON.parse(String(call?.params[2]))).toEqual([
      {
        id: ids[0],
        date: '2026-04-01',
        amountMinor: 100,
        type: 'expense',
        accountId: 'acc_1',
        categoryId: null,
        notes: hostile,
      },
      {
        id: ids[1],
        date: '2026-04-02',
        amountMinor: 200,
        type: 'income',
        accountId: 'acc_1',
        categoryId: 'cat_1',
        notes: null,
      },
    ]);
  });

  it('sends nothing for nothing', async () => {
    expect(await insertTransactionsAtOnce('book_1', [])).toEqual([]);
    await softDeleteTransactionsAtOnce([]);
    expect(fakeDb.calls).toHaveLength(0);
  });

  it('undoes by soft delete of the listed ids, live rows only', async () => {
    await softDeleteTransactionsAtOnce(['txn_a', 'txn_b'], 9);
    expect(fakeDb.calls[0]?.sql).toContain('SET deleted_at = $1, updated_at = $1');
    expect(fakeDb.calls[0]?.sql).toContain('WHERE deleted_at IS NULL');
    expect(fakeDb.calls[0]?.params).toEqual([9, '["txn_a","txn_b"]']);
  });

  it('reads one account between two days, live rows only, in day order', async () => {
    await listAccountRowsBetween('book_1', 'acc_1', '2026-03-31', '2026-05-01');
    const [call] = fakeDb.calls;
    expect(call?.params).toEqual(['book_1', 'acc_1', 'acc_1', '2026-03-31', '2026-05-01']);
    expect(call?.sql).toContain('deleted_at IS NULL');
    expect(call?.sql).toContain('ORDER BY date');
  });

  it.each(fakeDbStatements)('numbers the placeholders of %s in order of first use', async (_name, run) => {
    fakeDb.calls.length = 0;
    await run();
    const sql = fakeDb.calls[0]?.sql ?? '';
    const firstUse = [...new Set([...sql.matchAll(/\$(\d+)/g)].map((m) => Number(m[1])))];
    expect(firstUse).toEqual(firstUse.map((_, i) => i + 1));
    expect(firstUse).toHaveLength(fakeDb.calls[0]?.params.length ?? -1);
  });

  it('keeps settings in schema_meta, one row per key', async () => {
    fakeDb.answers.push([{ value: 'v' }], []);
    expect(await readSetting('k')).toBe('v');
    expect(await readSetting('missing')).toBeNull();
    await writeSetting('k', 'w');
    expect(fakeDb.calls[2]?.sql).toContain('ON CONFLICT (key) DO UPDATE SET value = excluded.value');
    expect(fakeDb.calls[2]?.params).toEqual(['k', 'w']);
  });
});
