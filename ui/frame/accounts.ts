import { getDb } from './db';

export interface Account {
  id: string;
  bookId: string;
  name: string;
  kind: string;
  openingBalanceMinor: number;
  currencyCode: string;
  archived: number;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** A book's live accounts: live ones first, newest first within each group. */
export async function listAccounts(bookId: string): Promise<Account[]> {
  const db = await getDb();
  return db.select<Account>(
    `SELECT id, book_id AS bookId, name, kind, opening_balance_minor AS openingBalanceMinor,
            currency_code AS currencyCode, archived, created_at AS createdAt, updated_at AS updatedAt,
            deleted_at AS deletedAt
       FROM account WHERE book_id = $1 AND deleted_at IS NULL ORDER BY archived ASC, created_at DESC`,
    [bookId],
  );
}
