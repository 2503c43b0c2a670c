// The investment table's statements: the only code that reads or writes it. What was put into
// each holding, summed from its linked transactions, is the investments screen's own read.
import { getDb, type SqlParam } from '../db';
import { buildPartialUpdate, buildSoftDelete, rowId, type Statement } from '../statements';
import { buildInsert } from './insert';

export interface Investment {
  id: string;
  bookId: string;
  name: string;
  kind: string;
  allocationTargetPct: number | null;
  costBasisMinor: number | null;
  currentValueMinor: number;
  valueUpdatedAt: number | null;
  currencyCode: string;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

const INVESTMENT_COLUMNS = `id, book_id AS bookId, name, kind, allocation_target_pct AS allocationTargetPct,
       cost_basis_minor AS costBasisMinor, current_value_minor AS currentValueMinor,
       value_updated_at AS valueUpdatedAt, currency_code AS currencyCode, created_at AS createdAt,
       updated_at AS updatedAt, deleted_at AS deletedAt`;

export const LIST_INVESTMENTS_SQL = `SELECT ${INVESTMENT_COLUMNS} FROM investment
 WHERE book_id = $1 AND deleted_at IS NULL
 ORDER BY current_value_minor DESC, name COLLATE NOCASE ASC`;

/** The book's live holdings, largest current value first, ties by name ignoring case. */
export async function listInvestments(bookId: string): Promise<Investment[]> {
  const db = await getDb();
  return db.select<Investment>(LIST_INVESTMENTS_SQL, [bookId]);
}

export async function getInvestment(id: string): Promise<Investment | null> {
  const db = await getDb();
  const [row] = await db.select<Investment>(
    `SELECT ${INVESTMENT_COLUMNS} FROM investment WHERE id = $1 AND deleted_at IS NULL`,
    [id],
  );
  return row ?? null;
}

export interface NewInvestment {
  bookId: string;
  name: string;
  kind: string;
  costBasisMinor?: number | null;
  currentValueMinor?: number;
  currencyCode?: string;
  id?: string;
}

export function buildInsertInvestment(input: NewInvestment, now: number = Date.now()): Statement {
  const value = input.currentValueMinor ?? 0;
  return buildInsert(
    'investment',
    [
      ['id', rowId('inv', input.id)],
      ['book_id', input.bookId],
      ['name', input.name],
      ['kind', input.kind],
      ['allocation_target_pct', null],
      ['cost_basis_minor', input.costBasisMinor ?? null],
      ['current_value_minor', value],
      // A value of 0 means "never set", so it carries no time.
      ['value_updated_at', value > 0 ? now : null],
      ['currency_code', input.currencyCode ?? 'INR'],
    ],
    now,
  );
}

/** Inserts a holding and returns its id. */
export async function insertInvestment(input: NewInvestment): Promise<string> {
  const statement = buildInsertInvestment(input);
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
  return statement.params[0] as string;
}

export interface InvestmentPatch {
  name?: string;
  kind?: string;
  costBasisMinor?: number | null;
  currentValueMinor?: number;
}

const INVESTMENT_PATCH_COLUMNS = [
  ['name', 'name'],
  ['kind', 'kind'],
  ['costBasisMinor', 'cost_basis_minor'],
  ['currentValueMinor', 'current_value_minor'],
  ['valueUpdatedAt', 'value_updated_at'],
] as const;

/**
 * The partial update of a holding; null for an empty patch. Sending a value always stamps
 * `value_updated_at`, even when the value is unchanged: the stamp says when it was last checked.
 */
export function buildUpdateInvestment(
  id: string,
  patch: InvestmentPatch,
  now: number = Date.now(),
): Statement | null {
  const fields: Record<string, SqlParam | undefined> = { ...patch };
  if (patch.currentValueMinor !== undefined) fields.valueUpdatedAt = now;
  return buildPartialUpdate('investment', INVESTMENT_PATCH_COLUMNS, id, fields, now);
}

export async function updateInvestment(id: string, patch: InvestmentPatch): Promise<void> {
  const statement = buildUpdateInvestment(id, patch);
  if (!statement) return;
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
}

/** Hides the holding; its linked transactions stay as they are. */
export async function softDeleteInvestment(id: string): Promise<void> {
  const statement = buildSoftDelete('investment', id);
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
}
