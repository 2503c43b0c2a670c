// An account's balance: its opening balance, its own rows by the sign of their type, and the
// transfers into it. The Accounts screen shows it; the reports' net worth starts from it.
import { getDb } from './db';
import { signedAmountSql } from './tables/transaction';

/** Balance of every live account of the book in one query: opening + own rows + transfers in. */
export const ACCOUNT_BALANCES_SQL = `SELECT a.id AS id,
       a.opening_balance_minor
       + COALESCE((SELECT SUM(${signedAmountSql('t')})
                     FROM transaction_ t WHERE t.account_id = a.id AND t.deleted_at IS NULL), 0)
       + COALESCE((SELECT SUM(t.amount_minor)
                     FROM transaction_ t
                    WHERE t.transfer_account_id = a.id AND t.type = 'transfer' AND t.deleted_at IS NULL), 0)
         AS balanceMinor
  FROM account a WHERE a.book_id = $1 AND a.deleted_at IS NULL`;

export async function accountBalances(bookId: string): Promise<Map<string, number>> {
  const db = await getDb();
  const rows = await db.select<{ id: string; balanceMinor: number }>(ACCOUNT_BALANCES_SQL, [bookId]);
  return new Map(rows.map((r) => [r.id, r.balanceMinor]));
}
