import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { beginCsvImport, csvImportLanded, finishCsvImport, lastCsvImport, undoCsvImport } from './csvImport';

const oneLine = (sql: string) => sql.replace(/\s+/g, ' ').trim();

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
  fake.rows = [];
});

describe('the CSV import runs', () => {
  it('a new run closes the book’s earlier ones, then records its ids and stamp', async () => {
    const id = await beginCsvImport('book_1', 5000, ['txn_a', 'txn_b'], 9);
    expect(id).toMatch(/^imp_/);
    expect(fake.calls.map((c) => [oneLine(c.sql), c.params])).toEqual([
      [
        'UPDATE csv_import SET closed_at = $1, updated_at = $1 WHERE book_id = $2 AND closed_at IS NULL',
        [9, 'book_1'],
      ],
      [
        'INSERT INTO csv_import (id, book_id, stamp, row_ids, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $5)',
        [id, 'book_1', 5000, '["txn_a","txn_b"]', 9],
      ],
    ]);
  });

  // A row counts as landed only with the very stamp the run gave it: live before and left
  // alone, it is not the run's.
  it('finds what its write landed by id and stamp, in write order', async () => {
    fake.rows = [{ id: 'txn_b' }];
    expect(await csvImportLanded('imp_1')).toEqual(['txn_b']);
    const [call] = fake.calls;
    expect(oneLine(call?.sql ?? '')).toContain(
      'WHERE c.id = $1 AND t.book_id = c.book_id AND t.deleted_at IS NULL AND t.updated_at = c.stamp + j.key ORDER BY j.key',
    );
    expect(call?.params).toEqual(['imp_1']);
  });

  it('records what the run wrote and its counts', async () => {
    await finishCsvImport('imp_1', ['txn_a'], { inserted: 1, skipped: 2, failed: 3 }, 9);
    expect(fake.calls[0]?.params).toEqual(['["txn_a"]', 1, 2, 3, 9, 'imp_1']);
  });

  it('reads the last open run with its counts and how many of its rows are live', async () => {
    fake.answers = [[{ id: 'imp_1', finished: 1, inserted: 4, skipped: 1, failed: 0, live: 3 }]];
    expect(await lastCsvImport('book_1')).toEqual({
      id: 'imp_1',
      live: 3,
      counts: { inserted: 4, skipped: 1, failed: 0 },
    });
    expect(fake.calls).toHaveLength(1);
  });

  it('settles a run that never finished with what its write landed, then reads it again', async () => {
    fake.answers = [
      [{ id: 'imp_1', finished: 0, inserted: null, skipped: null, failed: null, live: 0 }],
      [{ id: 'txn_a' }, { id: 'txn_b' }],
      [{ id: 'imp_1', finished: 1, inserted: null, skipped: null, failed: null, live: 2 }],
    ];
    expect(await lastCsvImport('book_1')).toEqual({ id: 'imp_1', live: 2, counts: null });
    const settle = fake.calls.find((c) => c.kind === 'execute');
    expect(oneLine(settle?.sql ?? '')).toBe(
      'UPDATE csv_import SET written_ids = $1 WHERE id = $2 AND written_ids IS NULL',
    );
    expect(settle?.params).toEqual(['["txn_a","txn_b"]', 'imp_1']);
  });

  it('has nothing to offer without an open run', async () => {
    expect(await lastCsvImport('book_1')).toBeNull();
  });

  it('an undo soft-deletes the run’s live rows of the book, then closes the run', async () => {
    expect(await undoCsvImport('book_1', 'imp_1', 9)).toBe(1);
    expect(fake.calls.map((c) => c.params)).toEqual([
      [9, 'book_1', 'imp_1'],
      [9, 'imp_1'],
    ]);
    expect(oneLine(fake.calls[0]?.sql ?? '')).toContain('WHERE book_id = $2 AND deleted_at IS NULL');
  });
});
