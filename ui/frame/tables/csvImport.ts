// A book's CSV import runs: the only code that reads or writes the csv_import table. A run is
// recorded before its rows are written, so the ids it meant to write and their stamps are in the
// file whatever happens to the answer of the write; once finished it holds what it wrote, which
// is what "Undo this import" takes back, after a reload or a restart too.
import { getDb } from '../db';
import { rowId, type Statement } from '../statements';

export interface CsvImportCounts {
  inserted: number;
  skipped: number;
  failed: number;
}

/** The book's last import that can still be undone. */
export interface LastCsvImport {
  id: string;
  /** How many of its rows are live in the book now (what an undo would remove). */
  live: number;
  /** Its counts; null when the run never finished (the page was closed while it wrote). */
  counts: CsvImportCounts | null;
}

/**
 * Records a run about to write `rowIds` (row i stamped `stamp` + i) into the book; the book's
 * earlier runs can no longer be undone. Resolves to the run's id.
 */
export async function beginCsvImport(
  bookId: string,
  stamp: number,
  rowIds: ReadonlyArray<string>,
  now: number = Date.now(),
): Promise<string> {
  const id = rowId('imp');
  const db = await getDb();
  await db.execute(
    'UPDATE csv_import SET closed_at = $1, updated_at = $1 WHERE book_id = $2 AND closed_at IS NULL',
    [now, bookId],
  );
  await db.execute(
    `INSERT INTO csv_import (id, book_id, stamp, row_ids, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $5)`,
    [id, bookId, stamp, JSON.stringify(rowIds), now],
  );
  return id;
}

/**
 * The run's rows its write left in the book, in write order: a row counts when it is live with
 * exactly the stamp the write gave it, so a row that was live before and left alone does not.
 */
export function buildLandedRows(importId: string): Statement {
  return {
    sql: `SELECT j.value AS id FROM csv_import c, json_each(c.row_ids) j
            JOIN transaction_ t ON t.id = j.value
           WHERE c.id = $1 AND t.book_id = c.book_id AND t.deleted_at IS NULL AND t.updated_at = c.stamp + j.key
           ORDER BY j.key`,
    params: [importId],
  };
}

/** The ids of the run's rows that its write put in the book ([] when the write did not land). */
export async function csvImportLanded(importId: string): Promise<string[]> {
  const { sql, params } = buildLandedRows(importId);
  const db = await getDb();
  return (await db.select<{ id: string }>(sql, params)).map((r) => r.id);
}

/** Records what the run wrote and its counts: from now on it is the book's undoable import. */
export async function finishCsvImport(
  importId: string,
  written: ReadonlyArray<string>,
  counts: CsvImportCounts,
  now: number = Date.now(),
): Promise<void> {
  const db = await getDb();
  await db.execute(
    `UPDATE csv_import SET written_ids = $1, inserted = $2, skipped = $3, failed = $4, updated_at = $5 WHERE id = $6`,
    [JSON.stringify(written), counts.inserted, counts.skipped, counts.failed, now, importId],
  );
}

/**
 * The book's last run, unless it was undone or dismissed; null when there is none. A run the page
 * never finished (closed while it wrote) is settled first with what its write landed.
 */
export async function lastCsvImport(bookId: string): Promise<LastCsvImport | null> {
  const db = await getDb();
  const read = () =>
    db.select<{
      id: string;
      finished: number;
      inserted: number | null;
      skipped: number | null;
      failed: number | null;
      live: number;
    }>(
      `SELECT i.id, i.written_ids IS NOT NULL AS finished, i.inserted, i.skipped, i.failed,
              (SELECT COUNT(*) FROM json_each(COALESCE(i.written_ids, '[]')) j
                 JOIN transaction_ t ON t.id = j.value
                WHERE t.book_id = i.book_id AND t.deleted_at IS NULL) AS live
         FROM csv_import i WHERE i.book_id = $1 AND i.closed_at IS NULL
        ORDER BY i.created_at DESC, i.id DESC LIMIT 1`,
      [bookId],
    );
  let [row] = await read();
  if (row && !row.finished) {
    await db.execute('UPDATE csv_import SET written_ids = $1 WHERE id = $2 AND written_ids IS NULL', [
      JSON.stringify(await csvImportLanded(row.id)),
      row.id,
    ]);
    [row] = await read();
  }
  if (!row) return null;
  const counts =
    row.inserted === null
      ? null
      : { inserted: row.inserted, skipped: row.skipped ?? 0, failed: row.failed ?? 0 };
  return { id: row.id, live: row.live, counts };
}

/**
 * Soft-deletes the rows the run wrote that are still live in the book, and closes the run, so it
 * is offered no more. Resolves to how many rows it removed.
 */
export async function undoCsvImport(
  bookId: string,
  importId: string,
  now: number = Date.now(),
): Promise<number> {
  const db = await getDb();
  const { rowsAffected } = await db.execute(
    `UPDATE transaction_ SET deleted_at = $1, updated_at = $1
      WHERE book_id = $2 AND deleted_at IS NULL
        AND id IN (SELECT value FROM csv_import i, json_each(COALESCE(i.written_ids, '[]')) WHERE i.id = $3)`,
    [now, bookId, importId],
  );
  await closeCsvImport(importId, now);
  return rowsAffected;
}

/** Offers the run's undo no more (dismissed, or undone). */
export async function closeCsvImport(importId: string, now: number = Date.now()): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE csv_import SET closed_at = $1, updated_at = $1 WHERE id = $2', [now, importId]);
}
