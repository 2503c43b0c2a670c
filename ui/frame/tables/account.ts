// The account table's statements: the only code that reads or writes it. Balances, which sum
// the account's transactions too, are the accounts screen's own read.
import { getDb } from '../db';
import { partialUpdate, rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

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

export const ACCOUNT_KINDS = ['bank', 'cash', 'card', 'wallet', 'loan', 'investment'] as const;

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
  await insert(
    buildInsert('account', [
      ['id', id],
      ['book_id', input.bookId],
      ['name', input.name],
      ['kind', input.kind],
      ['opening_balance_minor', input.openingBalanceMinor ?? 0],
      ['currency_code', input.currencyCode ?? 'INR'],
      ['archived', 0],
    ]),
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
