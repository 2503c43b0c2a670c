import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SqlParam } from './db';

const fake = vi.hoisted(() => ({ calls: [] as Array<{ sql: string; params: SqlParam[] }> }));
vi.mock('./db', () => ({
  getDb: async () => ({
    select: async (sql: string, params: SqlParam[] = []) => {
      fake.calls.push({ sql, params });
      return [];
    },
    execute: async () => ({ rowsAffected: 0, lastInsertId: 0 }),
  }),
}));

import { listLoans } from './loans';

beforeEach(() => {
  fake.calls.length = 0;
});

describe('listLoans', () => {
  it('reads the live loans of one book, active first, then by name without case', async () => {
    await listLoans('book_1');
    const [call] = fake.calls;
    expect(call?.params).toEqual(['book_1']);
    expect(call?.sql).toContain('WHERE book_id = $1 AND deleted_at IS NULL');
    expect(call?.sql).toMatch(/ORDER BY \(status = 'active'\) DESC, name COLLATE NOCASE ASC$/);
    for (const alias of [
      'accountId',
      'principalMinor',
      'interestApr',
      'tenureMonths',
      'emiMinor',
      'startDate',
    ]) {
      expect(call?.sql).toContain(`AS ${alias}`);
    }
  });
});
