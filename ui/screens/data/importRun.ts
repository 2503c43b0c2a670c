// Writes the valid records of a CSV import: a known id is skipped when live and restored when
// deleted, the rest go into the active book. When the writes offer it, the whole file is one
// read of its ids' states and one statement; should that statement fail, nothing of it stays
// and the records go the old road instead: the rows without an id in one statement when the
// writes offer that, the others one at a time, each failure counted.
import type { NewTransaction, RestoredTransaction, TransactionState } from '../../frame/tables/transaction';
import type { CsvTransaction } from './csvMapping';
import { importIds, planImport } from './roundTripPlan';

export interface ImportWrites {
  transactionState(id: string): Promise<TransactionState>;
  restoreTransaction(row: RestoredTransaction): Promise<void>;
  insertTransaction(row: NewTransaction): Promise<string>;
  /**
   * Inserts every row or none, stamping row i created at `now` + i; resolves to their new ids.
   */
  insertMany?(bookId: string, rows: ReadonlyArray<CsvTransaction>, now?: number): Promise<string[]>;
  /** The whole file at once: the states of its ids in one read, and its writes in one statement. */
  atOnce?: {
    /** The stored ids among these (an absent one has no entry). */
    states(ids: ReadonlyArray<string>): Promise<ReadonlyMap<string, TransactionState>>;
    /** Inserts or restores every row or none; resolves to the ids it wrote (a live id is not). */
    write(bookId: string, rows: ReadonlyArray<CsvTransaction>): Promise<string[]>;
  };
}

export interface ImportCounts {
  inserted: number;
  skipped: number;
  failed: number;
}

export interface ImportOptions {
  /** Rows the user chose to leave out; the count starts there. */
  skipped?: number;
  /** Receives the id of every row this run inserted or restored, so the run can be undone. */
  written?: string[];
  /** The run's time; rows without an id are stamped from it in file order. */
  now?: number;
}

/** `done` records of `total` written so far. */
export type Progress = (done: number, total: number) => void;

/**
 * Resolves to the counts; `failed` starts at `invalidCount`, `skipped` at `options.skipped`. A
 * failed single write is only counted; when an all-at-once write fails (one bad row fails it
 * all), its rows are written one at a time and counted. Any other failure (a state lookup)
 * rejects, and what was written before it stays.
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
  const write = async (action: () => Promise<string>) => {
    try {
      written.push(await action());
      counts.inserted += 1;
    } catch {
      counts.failed += 1;
    }
  };
  if (writes.atOnce) {
    const states = await writes.atOnce.states(importIds(records));
    const actions = planImport(records, states);
    const rows = records.filter((_, i) => actions[i] !== 'skip');
    const wrote = await writes.atOnce.write(bookId, rows).catch(() => null);
    if (wrote) {
      written.push(...wrote);
      counts.inserted += wrote.length;
      // A planned write that met a live row did what the one-at-a-time road would: skip it.
      counts.skipped += records.length - wrote.length;
      onProgress(records.length, records.length);
      return counts;
    }
  }
  let one = records;
  if (writes.insertMany) {
    const fresh = records.filter((r) => !r.id);
    one = records.filter((r) => r.id);
    const insertMany = writes.insertMany;
    const now = options.now ?? Date.now();
    let ids: string[] | null = null;
    try {
      ids = await insertMany(bookId, fresh, now);
    } catch {
      for (const [i, row] of fresh.entries()) {
        await write(async () => (await insertMany(bookId, [row], now + i))[0] as string);
        onProgress(i + 1, records.length);
      }
    }
    if (ids) {
      written.push(...ids);
      counts.inserted += ids.length;
      onProgress(fresh.length, records.length);
    }
  }
  const offset = records.length - one.length;
  for (const [i, record] of one.entries()) {
    const { id, date, amountMinor, type, accountId, categoryId, notes } = record;
    const state = id ? await writes.transactionState(id) : 'absent';
    if (state === 'live') {
      counts.skipped += 1;
    } else if (state === 'deleted' && id) {
      await write(async () => {
        await writes.restoreTransaction({ id, date, amountMinor, type, accountId, categoryId, notes });
        return id;
      });
    } else {
      await write(() =>
        writes.insertTransaction({
          bookId,
          date,
          amountMinor,
          type,
          accountId,
          categoryId,
          notes,
          ...(id ? { id } : {}),
        }),
      );
    }
    onProgress(offset + i + 1, records.length);
  }
  return counts;
}

export function summaryText({ inserted, skipped, failed }: ImportCounts): string {
  return `Imported ${inserted} transactions · ${skipped} skipped (already present) · ${failed} failed.`;
}
