import { beforeEach, describe, expect, it, vi } from 'vitest';

const sent: Array<{ command: string; args: unknown }> = [];
vi.mock('./commands', () => ({
  invokeCommand: async (command: string, args: unknown) => {
    sent.push({ command, args });
    return [];
  },
}));

const { getDb } = await import('./db');

beforeEach(() => {
  sent.length = 0;
});

describe('the database handle', () => {
  it('sends safe integers, fractions (rates), text and null as they are', async () => {
    const db = await getDb();
    await db.execute('UPDATE t SET a = $1, b = $2, c = $3, d = $4', [
      Number.MAX_SAFE_INTEGER,
      8.5,
      'x',
      null,
    ]);
    expect(sent).toEqual([
      {
        command: 'db_execute',
        args: {
          sql: 'UPDATE t SET a = $1, b = $2, c = $3, d = $4',
          params: [Number.MAX_SAFE_INTEGER, 8.5, 'x', null],
        },
      },
    ]);
  });

  // Such a number has lost its exact value already: nothing is written, a sentence says why.
  it.each([2 ** 53, -(2 ** 60), Infinity, NaN])(
    'refuses %d in a write or a read and sends nothing',
    async (n) => {
      const db = await getDb();
      await expect(db.execute('INSERT INTO t VALUES ($1)', [n])).rejects.toThrow(
        new Error('That amount is too large'),
      );
      await expect(db.select('SELECT $1', [n])).rejects.toThrow(new Error('That amount is too large'));
      expect(sent).toEqual([]);
    },
  );
});
