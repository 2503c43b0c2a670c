// Placeholders are bound in the order they first appear, so each one is used once, in order.
// The statements a statement import needs beyond the transaction module's: the account's rows in
// the statement's days, the book's categorised descriptions, a whole import in one INSERT, its
// undo, and the two settings kept in schema_meta. File content only ever travels as parameters.
import { getDb } from '../../../frame/db';
import { rowId } from '../../../frame/statements';
import type { RestoredTransaction } from '../../../frame/transactions';
import type { CategorisedUse } from './categoryRules';

export interface AccountRow {
  id: string;
  date: string;
  notes: string | null;
  type: string;
  amountMinor: number;
  accountId: string;
}

/**
 * The live rows that moved `accountId` between two days, inclusive: its own and the transfers
 * into it. One read; the book/date index bounds it to the statement's days.
 */
export async function listAccountRowsBetween(
  bookId: string,
  accountId: string,
  from: string,
  to: string,
): Promise<AccountRow[]> {
  const db = await getDb();
  return db.select<AccountRow>(
    `SELECT id, date, notes, type, amount_minor AS amountMinor, account_id AS accountId
       FROM transaction_
      WHERE book_id = $1 AND (account_id = $2 OR transfer_account_id = $3) AND date >= $4 AND date <= $5
        AND deleted_at IS NULL
      ORDER BY date, created_at`,
    [bookId, accountId, accountId, from, to],
  );
}

/** How often each description went with each category in the book's live rows. */
export async function listCategorisedUses(bookId: string): Promise<CategorisedUse[]> {
  const db = await getDb();
  return db.select<CategorisedUse>(
    `SELECT notes, category_id AS categoryId, COUNT(*) AS uses, MAX(date) AS lastDate
       FROM transaction_
      WHERE book_id = $1 AND deleted_at IS NULL AND category_id IS NOT NULL AND notes IS NOT NULL AND notes <> ''
      GROUP BY notes, category_id`,
    [bookId],
  );
}

/** A row of a batch insert: what a restored row carries, less the id the insert draws. */
export type BatchRow = Omit<RestoredTransaction, 'id'>;

const BATCH_INSERT = `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id,
    account_id, transfer_account_id, loan_id, investment_id, recurrence_id, notes, tags, attachment_path,
    created_at, updated_at, deleted_at)
  SELECT json_extract(value, '$.id'), $1, json_extract(value, '$.date'), json_extract(value, '$.amountMinor'),
         'INR', json_extract(value, '$.type'), json_extract(value, '$.categoryId'), json_extract(value, '$.accountId'),
         NULL, NULL, NULL, NULL, json_extract(value, '$.notes'), NULL, NULL, $2, $2, NULL
    FROM json_each($3)`;

/**
 * Inserts every row into the book in one statement, so the rows arrive all together or not at
 * all. Resolves to the new ids in the rows' order.
 */
export async function insertTransactionsAtOnce(
  bookId: string,
  rows: ReadonlyArray<BatchRow>,
  now: number = Date.now(),
): Promise<string[]> {
  if (rows.length === 0) return [];
  const withIds = rows.map((r) => ({ id: rowId('txn'), ...r }));
  const db = await getDb();
  await db.execute(BATCH_INSERT, [bookId, now, JSON.stringify(withIds)]);
  return withIds.map((r) => r.id);
}

/** Soft-deletes the rows an import wrote, in one statement: the undo of that import. */
export async function softDeleteTransactionsAtOnce(
  ids: ReadonlyArray<string>,
  now: number = Date.now(),
): Promise<void> {
  if (ids.length === 0) return;
  const db = await getDb();
  await db.execute(
    `UPDATE transaction_ SET deleted_at = $1, updated_at = $1
      WHERE deleted_at IS NULL AND id IN (SELECT value FROM json_each($2))`,
    [now, JSON.stringify(ids)],
  );
}

export async function readSetting(key: string): Promise<string | null> {
  const db = await getDb();
  const [row] = await db.select<{ value: string }>('SELECT value FROM schema_meta WHERE key = $1', [key]);
  return row?.value ?? null;
}

export async function writeSetting(key: string, value: string): Promise<void> {
  const db = await getDb();
  await db.execute(
    'INSERT INTO schema_meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value',
    [key, value],
  );
}
