// Writes the valid records of a CSV import: a known id of the book is skipped when live and
// restored when deleted, an id of another book comes in under a new id, the rest go into the
// active book. Every row to insert gets its id before anything is written, so writing a row a
// second time meets its own id and can never double it. When the writes offer it, the whole file
// is one read of its ids' states and one statement; should that statement fail, the run first
// asks the database whether it landed after all (its answer lost), and only when it did not do
// the records go the old road: the new rows in one statement when the writes offer that, the
// others one at a time, each failure counted.
import { newId } from '../../frame/ids';
import type { CsvImportCounts } from '../../frame/tables/csvImport';
import type { BookRowState, NewTransaction, RestoredTransaction } from '../../frame/tables/transaction';
import type { CsvTransaction } from './csvMapping';
import { importIds, planImport } from './roundTripPlan';

export interface ImportWrites {
  /** Where the id stands seen from the book; 'absent' when no row has it. */
  transactionState(bookId: string, id: string): Promise<BookRowState | 'absent'>;
  restoreTransaction(bookId: string, row: RestoredTransaction): Promise<void>;
  insertTransaction(row: NewTransaction): Promise<string>;
  /**
   * Inserts every row or none, stamping row i created at `now` + i; resolves to their ids.
   */
  insertMany?(bookId: string, rows: ReadonlyArray<CsvTransaction>, now?: number): Promise<string[]>;
  /** The whole file at once: the states of its ids in one read, and its writes in one statement. */
  atOnce?: {
    /** The stored ids among these, seen from the book (an absent one has no entry). */
    states(bookId: string, ids: ReadonlyArray<string>): Promise<ReadonlyMap<string, BookRowState>>;
    /**
     * Inserts or restores every row or none, row i stamped `now` + i; resolves to the ids it
     * wrote (a live id is not among them).
     */
    write(bookId: string, rows: ReadonlyArray<CsvTransaction>, now: number): Promise<string[]>;
  };
  /** The run kept in the database: what its undo takes back, and whether a lost write landed. */
  batch?: {
    /** Before the one statement: the ids it will write, in order, and its stamp. */
    begin(bookId: string, stamp: number, rowIds: ReadonlyArray<string>): Promise<string>;
    /** The ids the statement left in the book, [] when it did not land. */
    landed(batchId: string): Promise<string[]>;
    finish(batchId: string, written: ReadonlyArray<string>, counts: CsvImportCounts): Promise<void>;
  };
}

export type ImportCounts = CsvImportCounts;

export interface ImportOptions {
  /** Rows the user chose to leave out; the count starts there. */
  skipped?: number;
  /** Receives the id of every row this run inserted or restored, so the run can be undone. */
  written?: string[];
  /** The run's time; rows are stamped from it in file order. */
  now?: number;
  /** The body of a new row id; the screen's own by default. */
  newId?: () => string;
}

/** `done` records of `total` written so far. */
export type Progress = (done: number, total: number) => void;

/**
 * Resolves to the counts; `failed` starts at `invalidCount`, `skipped` at `options.skipped`. A
 * failed single write is only counted; when an all-at-once write fails (one bad row fails it
 * all) and did not land, its rows are written one at a time and counted. Any other failure (a
 * state lookup, the record of the run) rejects, and what was written before it stays.
 */
export async function importRecords(
  bookId: string,
  records: ReadonlyArray<CsvTransaction>,
  invalidCount: number,
  writes: ImportWrites,
  onProgress: Progress = () => {},
  options: ImportOptions = {},
): Promise<ImportCounts> {
  const counts: ImportCounts = { inserted: 0, skipped: options.skipped ?? 0, failed: invalidCount };
  const written = options.written ?? [];
  const now = options.now ?? Date.now();
  const makeId = () => `txn_${(options.newId ?? newId)()}`;
  let batchId: string | null = null;
  const finish = async () => {
    if (batchId !== null && writes.batch) await writes.batch.finish(batchId, written, counts);
    return counts;
  };
  const write = async (action: () => Promise<string>) => {
    try {
      written.push(await action());
      counts.inserted += 1;
    } catch {
      counts.failed += 1;
    }
  };
  // Rows without an id get theirs now, once, whichever road writes them.
  const fresh = new Set<CsvTransaction>();
  const rows: CsvTransaction[] = records.map((r) => {
    if (r.id) return r;
    const own = { ...r, id: makeId() };
    fresh.add(own);
    return own;
  });
  const total = records.length;
  if (writes.atOnce) {
    const states = await writes.atOnce.states(bookId, importIds(records));
    const actions = planImport(records, states);
    const sent = rows.flatMap((r, i) => {
      if (actions[i] === 'skip') return [];
      return actions[i] === 'renew' ? [{ ...r, id: makeId() }] : [r];
    });
    if (writes.batch) {
      batchId = await writes.batch.begin(
        bookId,
        now,
        sent.map((r) => r.id as string),
      );
    }
    let wrote = await writes.atOnce.write(bookId, sent, now).catch(() => null);
    // The answer may be lost after the statement committed: the run's record says whether it did.
    if (wrote === null && batchId !== null && writes.batch) {
      const landed = await writes.batch.landed(batchId);
      if (landed.length > 0) wrote = landed;
    }
    if (wrote) {
      written.push(...wrote);
      counts.inserted += wrote.length;
      // A planned write that met a live row did what the one-at-a-time road would: skip it.
      counts.skipped += total - wrote.length;
      onProgress(total, total);
      return finish();
    }
  }
  let one = rows;
  if (writes.insertMany) {
    const many = rows.filter((r) => fresh.has(r));
    one = rows.filter((r) => !fresh.has(r));
    const insertMany = writes.insertMany;
    let ids: string[] | null = null;
    try {
      ids = await insertMany(bookId, many, now);
    } catch {
      for (const [i, row] of many.entries()) {
        await write(async () => (await insertMany(bookId, [row], now + i))[0] as string);
        onProgress(i + 1, total);
      }
    }
    if (ids) {
      written.push(...ids);
      counts.inserted += ids.length;
      onProgress(many.length, total);
    }
  }
  const offset = total - one.length;
  for (const [i, record] of one.entries()) {
    const { date, amountMinor, type, accountId, categoryId, notes } = record;
    let id = record.id as string;
    const state = fresh.has(record) ? 'absent' : await writes.transactionState(bookId, id);
    if (state === 'elsewhere') id = makeId();
    if (state === 'live') {
      counts.skipped += 1;
    } else if (state === 'deleted') {
      await write(async () => {
        await writes.restoreTransaction(bookId, {
          id,
          date,
          amountMinor,
          type,
          accountId,
          categoryId,
          notes,
        });
        return id;
      });
    } else {
      await write(() =>
        writes.insertTransaction({ bookId, date, amountMinor, type, accountId, categoryId, notes, id }),
      );
    }
    onProgress(offset + i + 1, total);
  }
  return finish();
}

export function summaryText({ inserted, skipped, failed }: ImportCounts): string {
  return `Imported ${inserted} transactions · ${skipped} skipped (already present) · ${failed} failed.`;
}
