// The only code that touches the `investment` table, and the one grouped read of what was put
// into each holding through its linked transactions.
import { getDb, type SqlParam } from '../../frame/db';
import { buildPartialUpdate, buildSoftDelete, rowId, type Statement } from '../../frame/statements';

export { INVESTMENT_KINDS, DEFAULT_INVESTMENT_KIND, kindColour, kindLabel } from './kinds';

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
  return {
    sql: `INSERT INTO investment (id, book_id, name, kind, allocation_target_pct, cost_basis_minor,
                        current_value_minor, value_updated_at, currency_code, created_at, updated_at, deleted_at)
 VALUES ($1, $2, $3, $4, NULL, $5, $6, $7, $8, $9, $10, NULL)`,
    params: [
      rowId('inv', input.id),
      input.bookId,
      input.name,
      input.kind,
      input.costBasisMinor ?? null,
      value,
      // A value of 0 means "never set", so it carries no time.
      value > 0 ? now : null,
      input.currencyCode ?? 'INR',
      now,
      now,
    ],
  };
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

export interface Invested {
  /** Contributions minus withdrawals, in paise. */
  investedMinor: number;
  /** Linked contribution and withdrawal rows. */
  contributionCount: number;
}

// "+book_id" keeps the planner off the book's date index: the holdings' own index is the far
// smaller walk.
export const INVESTED_BY_INVESTMENT_SQL = `SELECT investment_id AS investmentId,
       SUM(CASE WHEN type = 'investment_out' THEN amount_minor ELSE 0 END) AS outMinor,
       SUM(CASE WHEN type = 'investment_in' THEN amount_minor ELSE 0 END) AS inMinor,
       COUNT(*) AS contributionCount
  FROM transaction_
 WHERE +book_id = $1 AND deleted_at IS NULL AND investment_id IS NOT NULL
   AND type IN ('investment_out', 'investment_in')
 GROUP BY investment_id`;

/** What was put into each holding of the book; holdings without linked rows are absent. */
export async function investedByInvestment(bookId: string): Promise<Map<string, Invested>> {
  const db = await getDb();
  const rows = await db.select<{
    investmentId: string;
    outMinor: number;
    inMinor: number;
    contributionCount: number;
  }>(INVESTED_BY_INVESTMENT_SQL, [bookId]);
  return new Map(
    rows.map((r) => [
      r.investmentId,
      { investedMinor: r.outMinor - r.inMinor, contributionCount: r.contributionCount },
    ]),
  );
}
