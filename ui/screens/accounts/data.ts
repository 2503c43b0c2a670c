import { listAccounts, type Account } from '../../frame/accounts';
import { getDb } from '../../frame/db';
import { partialUpdate, rowId, softDelete } from '../../frame/statements';
import { signedAmountSql } from '../../frame/transactions';

export { listAccounts, type Account };

export const ACCOUNT_KINDS = ['bank', 'cash', 'card', 'wallet', 'loan', 'investment'] as const;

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

export interface NewAccount {
  bookId: string;
  name: string;
  kind: string;
  openingBalanceMinor?: number;
  currencyCode?: string;
  id?: string;
}

export async function insertAccount(input: NewAccount): Promise<string> {
  const id = rowId('acc', input.id);
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO account (id, book_id, name, kind, opening_balance_minor, currency_code, archived,
                          created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, NULL)`,
    [
      id,
      input.bookId,
      input.name,
      input.kind,
      input.openingBalanceMinor ?? 0,
      input.currencyCode ?? 'INR',
      0,
      now,
      now,
    ],
  );
  return id;
}

export interface AccountPatch {
  name?: string;
  kind?: string;
  openingBalanceMinor?: number;
  currencyCode?: string;
  archived?: number;
}

export const ACCOUNT_COLUMNS = [
  ['name', 'name'],
  ['kind', 'kind'],
  ['openingBalanceMinor', 'opening_balance_minor'],
  ['currencyCode', 'currency_code'],
  ['archived', 'archived'],
] as const;

export async function updateAccount(id: string, patch: AccountPatch): Promise<void> {
  await partialUpdate('account', ACCOUNT_COLUMNS, id, { ...patch });
}

/** Flips an account between live and archived. */
export async function toggleArchived(id: string, archivedNow: boolean): Promise<void> {
  await updateAccount(id, { archived: archivedNow ? 0 : 1 });
}

export async function softDeleteAccount(id: string): Promise<void> {
  await softDelete('account', id);
}
