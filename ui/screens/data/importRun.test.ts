import { describe, expect, it } from 'vitest';
import type { BookRowState } from '../../frame/tables/transaction';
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

function fakeWrites(states: Record<string, BookRowState>, failing: Set<string> = new Set()) {
  const calls: string[] = [];
  const writes: ImportWrites = {
    transactionState: async (_bookId, id) => {
      calls.push(`state ${id}`);
      if (id === 'boom') throw new Error('disk I/O error');
      return states[id] ?? 'absent';
    },
    restoreTransaction: async (_bookId, row) => {
      calls.push(`restore ${row.id}`);
      if (failing.has(row.id)) throw new Error('no');
    },
    insertTransaction: async (row) => {
      calls.push(`insert ${row.bookId} ${row.id}`);
      if (failing.has(row.id ?? '')) throw new Error('no');
      return row.id ?? '';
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
      { newId: () => 'new' },
    );
    expect(counts).toEqual({ inserted: 3, skipped: 1, failed: 2 });
    expect(calls).toEqual([
      'state a',
      'state b',
      'restore b',
      'state c',
      'insert book_1 c',
      'insert book_1 txn_new',
    ]);
    expect(progress).toEqual(['1/4', '2/4', '3/4', '4/4']);
  });

  it('counts failed writes and goes on', async () => {
    const { writes } = fakeWrites({ b: 'deleted' }, new Set(['b', 'txn_new']));
    const run = importRecords('book_1', [record('b'), record(), record('c')], 0, writes, undefined, {
      newId: () => 'new',
    });
    expect(await run).toEqual({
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

  // One bad row fails the whole statement; the import then writes row by row and counts it.
  it('falls back to one row at a time when the all-at-once insert fails, counting the bad row', async () => {
    const { calls, writes } = fakeWrites({ b: 'deleted' });
    const sent: string[][] = [];
    writes.insertMany = async (_bookId, rows) => {
      sent.push(rows.map((r) => r.notes ?? ''));
      if (rows.some((r) => r.notes === 'bad')) throw new Error('FOREIGN KEY constraint failed');
      return rows.map((r) => `txn_${r.notes ?? ''}`);
    };
    const written: string[] = [];
    const progress: string[] = [];
    const rows = ['x', 'bad', 'y'].map((notes) => ({ ...record(), notes }));
    const counts = await importRecords(
      'book_1',
      [...rows, record('b')],
      1,
      writes,
      (d, t) => progress.push(`${d}/${t}`),
      { written },
    );
    expect(counts).toEqual({ inserted: 3, skipped: 0, failed: 2 });
    expect(sent).toEqual([['x', 'bad', 'y'], ['x'], ['bad'], ['y']]);
    expect(written).toEqual(['txn_x', 'txn_y', 'b']);
    expect(calls).toEqual(['state b', 'restore b']);
    expect(progress).toEqual(['1/4', '2/4', '3/4', '4/4']);
  });

  // Rows of one day keep the file's order: each row's creation time is the run's time plus its
  // place in the file, in the batch and in the row-by-row fallback alike.
  it.each([
    ['in one batch', false],
    ['row by row after a failed batch', true],
  ])('stamps file order into the creation time %s', async (_, failBatch) => {
    const { writes } = fakeWrites({});
    const stamps: Array<[string, number]> = [];
    writes.insertMany = async (_bookId, rows, now) => {
      if (failBatch && rows.length > 1) throw new Error('FOREIGN KEY constraint failed');
      rows.forEach((r, i) => stamps.push([r.notes ?? '', (now ?? Number.NaN) + i]));
      return rows.map(() => 'txn');
    };
    const rows = ['a', 'b', 'c'].map((notes) => ({ ...record(), notes }));
    await importRecords('book_1', rows, 0, writes, undefined, { now: 5000 });
    expect(stamps).toEqual([
      ['a', 5000],
      ['b', 5001],
      ['c', 5002],
    ]);
  });
});

it('words the summary', () => {
  expect(summaryText({ inserted: 3, skipped: 1, failed: 0 })).toBe(
    'Imported 3 transactions · 1 skipped (already present) · 0 failed.',
  );
});

describe('importRecords with the whole file at once', () => {
  function atOnceWrites(states: Record<string, BookRowState>, fail = false) {
    const { calls, writes } = fakeWrites(states);
    const stored = new Map(Object.entries(states));
    writes.atOnce = {
      states: async (_bookId, ids) => {
        calls.push(`states ${ids.join(' ')}`);
        return new Map(ids.flatMap((id) => (stored.has(id) ? [[id, stored.get(id)!] as const] : [])));
      },
      write: async (bookId, rows) => {
        calls.push(`write ${bookId} ${rows.map((r) => r.id).join(' ')}`);
        if (fail) throw new Error('FOREIGN KEY constraint failed');
        return rows.map((r) => r.id ?? '');
      },
    };
    return { calls, writes };
  }

  it('reads the states once, writes every row but the skipped in one call, and counts as one by one would', async () => {
    const { calls, writes } = atOnceWrites({ a: 'live', b: 'deleted' });
    const written: string[] = [];
    const progress: string[] = [];
    const counts = await importRecords(
      'book_1',
      [record('a'), record('b'), record('c'), record(), record('c'), record('b')],
      2,
      writes,
      (d, t) => progress.push(`${d}/${t}`),
      { skipped: 1, written, newId: () => 'new' },
    );
    expect(counts).toEqual({ inserted: 3, skipped: 4, failed: 2 });
    expect(calls).toEqual(['states a b c', 'write book_1 b c txn_new']);
    expect(written).toEqual(['b', 'c', 'txn_new']);
    expect(progress).toEqual(['6/6']);
  });

  it('counts a planned write that met a live row as skipped', async () => {
    const { writes } = atOnceWrites({});
    writes.atOnce!.write = async () => ['c'];
    expect(await importRecords('book_1', [record('c'), record('d')], 0, writes)).toEqual({
      inserted: 1,
      skipped: 1,
      failed: 0,
    });
  });

  it('falls back to one at a time when the one statement fails, counting each failure', async () => {
    const { calls, writes } = atOnceWrites({ b: 'deleted' }, true);
    writes.restoreTransaction = async (_bookId, row) => {
      calls.push(`restore ${row.id}`);
      throw new Error('FOREIGN KEY constraint failed');
    };
    const counts = await importRecords('book_1', [record('b'), record('c')], 0, writes);
    expect(counts).toEqual({ inserted: 1, skipped: 0, failed: 1 });
    expect(calls).toEqual([
      'states b c',
      'write book_1 b c',
      'state b',
      'restore b',
      'state c',
      'insert book_1 c',
    ]);
  });

  it("brings another book's id in as a new row, on both roads, and never restores it", async () => {
    for (const fail of [false, true]) {
      const { calls, writes } = atOnceWrites({ theirs: 'elsewhere' }, fail);
      writes.transactionState = async (_bookId, id) => {
        calls.push(`state ${id}`);
        return id === 'theirs' ? 'elsewhere' : 'absent';
      };
      const written: string[] = [];
      const counts = await importRecords('book_1', [record('theirs')], 0, writes, undefined, {
        written,
        newId: () => 'mine',
      });
      expect(counts).toEqual({ inserted: 1, skipped: 0, failed: 0 });
      expect(written).toEqual(['txn_mine']);
      expect(calls).toEqual(
        fail
          ? ['states theirs', 'write book_1 txn_mine', 'state theirs', 'insert book_1 txn_mine']
          : ['states theirs', 'write book_1 txn_mine'],
      );
    }
  });

  describe('kept as a run in the database', () => {
    function withBatch(landed: string[]) {
      const { calls, writes } = atOnceWrites({}, true);
      writes.batch = {
        begin: async (bookId, stamp, ids) => {
          calls.push(`begin ${bookId} ${stamp} ${ids.join(' ')}`);
          return 'imp_1';
        },
        landed: async (id) => {
          calls.push(`landed ${id}`);
          return landed;
        },
        finish: async (id, ids, counts) => {
          calls.push(`finish ${id} ${ids.join(' ')} ${JSON.stringify(counts)}`);
        },
      };
      return { calls, writes };
    }

    // The statement committed but its answer never came: writing again would double the import.
    it('asks whether a failed statement landed before any retry, and keeps what it wrote', async () => {
      const { calls, writes } = withBatch(['txn_n', 'c']);
      const counts = await importRecords('book_1', [record(), record('c')], 0, writes, undefined, {
        now: 7,
        newId: () => 'n',
      });
      expect(counts).toEqual({ inserted: 2, skipped: 0, failed: 0 });
      expect(calls).toEqual([
        'states c',
        'begin book_1 7 txn_n c',
        'write book_1 txn_n c',
        'landed imp_1',
        'finish imp_1 txn_n c {"inserted":2,"skipped":0,"failed":0}',
      ]);
    });

    it('goes one by one only when the statement did not land, and records what that wrote', async () => {
      const { calls, writes } = withBatch([]);
      expect(await importRecords('book_1', [record('c')], 0, writes, undefined, { now: 7 })).toEqual({
        inserted: 1,
        skipped: 0,
        failed: 0,
      });
      expect(calls).toEqual([
        'states c',
        'begin book_1 7 c',
        'write book_1 c',
        'landed imp_1',
        'state c',
        'insert book_1 c',
        'finish imp_1 c {"inserted":1,"skipped":0,"failed":0}',
      ]);
    });

    it('stops without writing again when it cannot tell whether the statement landed', async () => {
      const { calls, writes } = withBatch([]);
      writes.batch!.landed = async () => {
        throw new Error('disk I/O error');
      };
      await expect(importRecords('book_1', [record('c')], 0, writes)).rejects.toThrow('disk I/O error');
      expect(calls.filter((c) => c.startsWith('insert') || c.startsWith('state '))).toEqual([]);
    });
  });

  it('stops before writing anything when the states cannot be read', async () => {
    const { calls, writes } = atOnceWrites({});
    writes.atOnce!.states = async () => {
      throw new Error('disk I/O error');
    };
    await expect(importRecords('book_1', [record('c')], 0, writes)).rejects.toThrow('disk I/O error');
    expect(calls).toEqual([]);
  });
});
