import { describe, expect, it } from 'vitest';
import type { TransactionState } from '../../frame/tables/transaction';
import type { CsvTransaction } from './csvMapping';
import { importRecords, summaryText, type ImportWrites } from './importRun';

const record = (id?: string): CsvTransaction => ({
  ...(id ? { id } : {}),
  date: '2026-04-28',
  amountMinor: 100,
  type: 'expense',
  accountId: 'acc_1',
  categoryId: null,
  notes: null,
});

function fakeWrites(states: Record<string, TransactionState>, failing: Set<string> = new Set()) {
  const calls: string[] = [];
  const writes: ImportWrites = {
    transactionState: async (id) => {
      calls.push(`state ${id}`);
      if (id === 'boom') throw new Error('disk I/O error');
      return states[id] ?? 'absent';
    },
    restoreTransaction: async (row) => {
      calls.push(`restore ${row.id}`);
      if (failing.has(row.id)) throw new Error('no');
    },
    insertTransaction: async (row) => {
      calls.push(`insert ${row.bookId} ${row.id ?? 'new'}`);
      if (failing.has(row.id ?? 'new')) throw new Error('no');
      return row.id ?? 'txn_new';
    },
  };
  return { calls, writes };
}

describe('importRecords', () => {
  it('skips live ids, restores deleted ones, inserts absent ones and rows without id, in order', async () => {
    const { calls, writes } = fakeWrites({ a: 'live', b: 'deleted' });
    const progress: string[] = [];
    const counts = await importRecords(
      'book_1',
      [record('a'), record('b'), record('c'), record()],
      2,
      writes,
      (d, t) => progress.push(`${d}/${t}`),
    );
    expect(counts).toEqual({ inserted: 3, skipped: 1, failed: 2 });
    expect(calls).toEqual([
      'state a',
      'state b',
      'restore b',
      'state c',
      'insert book_1 c',
      'insert book_1 new',
    ]);
    expect(progress).toEqual(['1/4', '2/4', '3/4', '4/4']);
  });

  it('counts failed writes and goes on', async () => {
    const { writes } = fakeWrites({ b: 'deleted' }, new Set(['b', 'new']));
    expect(await importRecords('book_1', [record('b'), record(), record('c')], 0, writes)).toEqual({
      inserted: 1,
      skipped: 0,
      failed: 2,
    });
  });

  it('stops at a failed state lookup, keeping what was written', async () => {
    const { calls, writes } = fakeWrites({});
    await expect(
      importRecords('book_1', [record('c'), record('boom'), record('d')], 0, writes),
    ).rejects.toThrow('disk I/O error');
    expect(calls).toEqual(['state c', 'insert book_1 c', 'state boom']);
  });
});

describe('importRecords with an all-at-once insert', () => {
  it('sends the rows without an id in one call, the rest one by one, and collects what it wrote', async () => {
    const { calls, writes } = fakeWrites({ a: 'live', b: 'deleted' });
    const batches: string[][] = [];
    writes.insertMany = async (bookId, rows) => {
      batches.push(rows.map((r) => `${bookId} ${r.notes ?? ''}`));
      return rows.map((_, i) => `txn_new${i}`);
    };
    const written: string[] = [];
    const progress: string[] = [];
    const counts = await importRecords(
      'book_1',
      [record('a'), { ...record(), notes: 'x' }, record('b'), { ...record(), notes: 'y' }],
      1,
      writes,
      (d, t) => progress.push(`${d}/${t}`),
      { skipped: 2, written },
    );
    expect(counts).toEqual({ inserted: 3, skipped: 3, failed: 1 });
    expect(batches).toEqual([['book_1 x', 'book_1 y']]);
    expect(calls).toEqual(['state a', 'state b', 'restore b']);
    expect(written).toEqual(['txn_new0', 'txn_new1', 'b']);
    expect(progress).toEqual(['2/4', '3/4', '4/4']);
  });

  it('stops when the all-at-once insert fails, before any row is written one by one', async () => {
    const { calls, writes } = fakeWrites({});
    writes.insertMany = async () => {
      throw new Error('FOREIGN KEY constraint failed');
    };
    await expect(importRecords('book_1', [record(), record('c')], 0, writes)).rejects.toThrow('FOREIGN KEY');
    expect(calls).toEqual([]);
  });
});

it('words the summary', () => {
  expect(summaryText({ inserted: 3, skipped: 1, failed: 0 })).toBe(
    'Imported 3 transactions · 1 skipped (already present) · 0 failed.',
  );
});
