// Writes the valid records of a CSV import: a known id is skipped when live and restored when
// deleted, one at a time; the rows without an id go into the active book, all in one statement
// when the writes offer that.
import type { NewTransaction, RestoredTransaction, TransactionState } from '../../frame/tables/transaction';
import type { CsvTransaction } from './csvMapping';

export interface ImportWrites {
  transactionState(id: string): Promise<TransactionState>;
  restoreTransaction(row: RestoredTransaction): Promise<void>;
  insertTransaction(row: NewTransaction): Promise<string>;
  /** Inserts every row or none; resolves to their new ids. */
  insertMany?(bookId: string, rows: ReadonlyArray<CsvTransaction>): Promise<string[]>;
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
}

/** `done` records of `total` written so far. */
export type Progress = (done: number, total: number) => void;

/**
 * Resolves to the counts; `failed` starts at `invalidCount`, `skipped` at `options.skipped`. A
 * failed single write is only counted; any other failure (the state lookup, the all-at-once
 * insert) rejects, and what was written before it stays.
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
  let one = records;
  if (writes.insertMany) {
    const fresh = records.filter((r) => !r.id);
    one = records.filter((r) => r.id);
    const ids = await writes.insertMany(bookId, fresh);
    written.push(...ids);
    counts.inserted += ids.length;
    onProgress(fresh.length, records.length);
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
