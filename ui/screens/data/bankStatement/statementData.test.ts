import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb } from '../../../frame/testing/fakeDb';

vi.mock('../../../frame/db', () => import('../../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import { listAccountRowsBetween, listCategorisedUses } from './statementData';

// The bridge binds parameters in the order the placeholders first appear in the text.
const fakeDbStatements: [string, () => Promise<unknown>][] = [
  ['the account read', () => listAccountRowsBetween('b', 'a', '2026-01-01', '2026-01-02')],
  ['the uses read', () => listCategorisedUses('b')],
];

beforeEach(() => {
  fakeDb.calls.length = 0;
  fakeDb.answers.length = 0;
  fakeDb.rows = [];
});

describe('statement import reads', () => {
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
});
