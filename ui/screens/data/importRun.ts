// Writes the valid records of a CSV import one at a time: a known id is skipped when live and
// restored when deleted; everything else is inserted into the active book.
import type { NewTransaction, RestoredTransaction, TransactionState } from '../../frame/transactions';
import type { CsvTransaction } from './csvMapping';

export interface ImportWrites {
  transactionState(id: string): Promise<TransactionState>;
  restoreTransaction(row: RestoredTransaction): Promise<void>;
  insertTransaction(row: NewTransaction): Promise<string>;
}

export interface ImportCounts {
  inserted: number;
  skipped: number;
  failed: number;
}

/** `done` records of `total` written so far. */
export type Progress = (done: number, total: number) => void;

/**
 * Resolves to the counts; `failed` starts at `invalidCount`. A failed write is only counted; any
 * other failure (the state lookup) rejects, and what was written before it stays.
 */
export async function importRecords(
  bookId: string,
  records: ReadonlyArray<CsvTransaction>,
  invalidCount: number,
  writes: ImportWrites,
  onProgress: Progress = () => {},
): Promise<ImportCounts> {
  const counts: ImportCounts = { inserted: 0, skipped: 0, failed: invalidCount };
  const write = async (action: () => Promise<unknown>) => {
    try {
      await action();
      counts.inserted += 1;
    } catch {
      counts.failed += 1;
    }
  };
  for (const [i, record] of records.entries()) {
    const { id, date, amountMinor, type, accountId, categoryId, notes } = record;
    const state = id ? await writes.transactionState(id) : 'absent';
    if (state === 'live') {
      counts.skipped += 1;
    } else if (state === 'deleted' && id) {
      await write(() =>
        writes.restoreTransaction({ id, date, amountMinor, type, accountId, categoryId, notes }),
      );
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
    onProgress(i + 1, records.length);
  }
  return counts;
}

export function summaryText({ inserted, skipped, failed }: ImportCounts): string {
  return `Imported ${inserted} transactions · ${skipped} skipped (already present) · ${failed} failed.`;
}
