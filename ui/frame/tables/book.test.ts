import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SqlParam } from '../db';

const fake = vi.hoisted(() => ({
  calls: [] as Array<{ sql: string; params: SqlParam[] }>,
  failAt: -1,
}));
vi.mock('../db', () => ({
  getDb: async () => ({
    select: async () => [],
    execute: async (sql: string, params: SqlParam[] = []) => {
      if (fake.calls.length === fake.failAt) throw new Error('disk I/O error');
      fake.calls.push({ sql, params });
      return { rowsAffected: 1, lastInsertId: 0 };
    },
  }),
}));

import { deleteBookCascade, updateBook } from './book';

beforeEach(() => {
  fake.calls.length = 0;
  fake.failAt = -1;
});

describe('deleteBookCascade', () => {
  it('marks the contents table by table, then the book, all with one time', async () => {
    await deleteBookCascade('book_1');
    expect(fake.calls.map((c) => c.sql)).toEqual([
      ...['transaction_', 'account', 'category', 'loan', 'investment', 'recurrence', 'lending'].map(
        (t) => `UPDATE ${t} SET deleted_at = $1 WHERE book_id = $2 AND deleted_at IS NULL`,
      ),
      'UPDATE book SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
    ]);
    const times = new Set(fake.calls.map((c) => c.params[0]));
    expect(times.size).toBe(1);
    expect(fake.calls.every((c) => c.params[1] === 'book_1')).toBe(true);
  });

  it('stops at a failure, leaving the book itself unmarked', async () => {
    fake.failAt = 3;
    await expect(deleteBookCascade('book_1')).rejects.toThrow('disk I/O error');
    expect(fake.calls).toHaveLength(3);
    expect(fake.calls.some((c) => c.sql.startsWith('UPDATE book'))).toBe(false);
  });
});

describe('updateBook', () => {
  it('renames with name before kind and leaves an empty patch alone', async () => {
    await updateBook('book_1', { kind: 'business', name: 'Studio' });
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE book SET name = $1, kind = $2, updated_at = $3 WHERE id = $4 AND deleted_at IS NULL',
    );
    await updateBook('book_1', {});
    expect(fake.calls).toHaveLength(1);
  });
});
