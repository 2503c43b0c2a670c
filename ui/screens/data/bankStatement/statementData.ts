// The statement import's own reads: the account's rows in the statement's days and the book's
// categorised descriptions. Its writes (the rows at once, their undo, the saved settings) are the
// table modules'. Placeholders are bound in the order they first appear, so each one is used
// once, in order; file content only ever travels as parameters.
import { getDb } from '../../../frame/db';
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
