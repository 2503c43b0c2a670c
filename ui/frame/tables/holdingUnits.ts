// The holding_units table's statements: the only code that reads or writes it. A row gives the
// units a contribution or withdrawal of a holding bought or sold, in exact ten-thousandths; a
// transaction without a live row has no units recorded.
import { getDb } from '../db';
import type { UnitMove } from '../capitalGains';

export interface UnitMoveRow extends UnitMove {
  investmentId: string;
}

// A deleted transaction takes its units with it: its row is left, but never read.
const MOVES_SELECT = `SELECT t.id AS txnId, t.investment_id AS investmentId, t.date, t.type,
       t.amount_minor AS amountMinor, u.units_e4 AS unitsE4
  FROM transaction_ t
  LEFT JOIN holding_units u ON u.txn_id = t.id AND u.deleted_at IS NULL
 WHERE t.deleted_at IS NULL AND t.type IN ('investment_out', 'investment_in')`;

export const HOLDING_UNIT_MOVES_SQL = `${MOVES_SELECT} AND t.investment_id = $1
 ORDER BY t.date ASC, t.created_at ASC, t.id ASC`;

export const BOOK_UNIT_MOVES_SQL = `${MOVES_SELECT} AND t.book_id = $1 AND t.investment_id IS NOT NULL
 ORDER BY t.investment_id ASC, t.date ASC, t.created_at ASC, t.id ASC`;

/** One holding's contributions and withdrawals with their units, oldest first. */
export async function listHoldingUnitMoves(investmentId: string): Promise<UnitMoveRow[]> {
  const db = await getDb();
  return db.select<UnitMoveRow>(HOLDING_UNIT_MOVES_SQL, [investmentId]);
}

/** Every holding's of the book, by holding, oldest first. */
export async function listBookUnitMoves(bookId: string): Promise<UnitMoveRow[]> {
  const db = await getDb();
  return db.select<UnitMoveRow>(BOOK_UNIT_MOVES_SQL, [bookId]);
}

// Written only beside a live contribution or withdrawal of the book, checked in the statement.
// Placeholders take their index from where they first stand in the text, so they stand in order.
export const SET_UNITS_SQL = `INSERT INTO holding_units (txn_id, book_id, units_e4, created_at, updated_at, deleted_at)
SELECT t.id, t.book_id, $1, $2, $2, NULL FROM transaction_ t
 WHERE t.id = $3 AND t.book_id = $4 AND t.deleted_at IS NULL AND t.type IN ('investment_out', 'investment_in')
ON CONFLICT (txn_id) DO UPDATE SET units_e4 = excluded.units_e4, updated_at = excluded.updated_at, deleted_at = NULL
RETURNING txn_id`;

/** Records the units of a transaction (replacing any); false when it is not a live contribution or withdrawal of the book. */
export async function setUnits(
  bookId: string,
  txnId: string,
  unitsE4: number,
  now: number = Date.now(),
): Promise<boolean> {
  const db = await getDb();
  const rows = await db.select<{ txn_id: string }>(SET_UNITS_SQL, [unitsE4, now, txnId, bookId]);
  return rows.length > 0;
}
