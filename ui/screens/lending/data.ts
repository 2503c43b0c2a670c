// The lending screens' statements. Listing and the summary are shared with the overview and live in
// the frame; everything that writes to the lending tables is here.
import { getDb } from '../../frame/db';
import { LENDING_SELECT, withAmounts, type Lending, type LendingRow } from '../../frame/lending';
import { buildSoftDelete, rowId } from '../../frame/statements';
import { settledStatus } from './rules';

export {
  LENDING_SELECT,
  lendingSummary,
  listLendings,
  summarizeLendings,
  withAmounts,
  type Lending,
  type LendingRow,
  type LendingSummary,
} from '../../frame/lending';

export type Direction = 'receivable' | 'payable';

export interface Repayment {
  id: string;
  lendingId: string;
  date: string;
  amountMinor: number;
  note: string | null;
  createdAt: number;
}

export interface NewLending {
  id?: string;
  bookId: string;
  person: string;
  direction: Direction;
  principalMinor: number;
  openedDate: string;
  dueDate?: string | null;
  accountId?: string | null;
  notes?: string | null;
}

/** The live entry with its repaid and outstanding amounts, or null when there is none. */
export async function getLending(id: string): Promise<Lending | null> {
  const db = await getDb();
  const rows = await db.select<LendingRow>(`${LENDING_SELECT} WHERE id = $1 AND deleted_at IS NULL`, [id]);
  const [row] = rows;
  return row ? withAmounts(row) : null;
}

/** A new entry is always open. Returns its id. */
export async function insertLending(fields: NewLending, now: number = Date.now()): Promise<string> {
  const id = rowId('lend', fields.id);
  const db = await getDb();
  await db.execute(
    `INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, due_date, account_id,
       status, notes, created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, 'open', $9, $10, $10, NULL)`,
    [
      id,
      fields.bookId,
      fields.person,
      fields.direction,
      fields.principalMinor,
      fields.openedDate,
      fields.dueDate ?? null,
      fields.accountId ?? null,
      fields.notes ?? null,
      now,
    ],
  );
  return id;
}

/** Marks the entry deleted; its repayments stay stored. */
export async function softDeleteLending(id: string): Promise<void> {
  const statement = buildSoftDelete('lending', id);
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
}

/** The entry's repayments, newest first. */
export async function listRepayments(lendingId: string): Promise<Repayment[]> {
  const db = await getDb();
  return db.select<Repayment>(
    `SELECT id, lending_id AS lendingId, date, amount_minor AS amountMinor, note, created_at AS createdAt
       FROM lending_repayment WHERE lending_id = $1 ORDER BY date DESC, created_at DESC`,
    [lendingId],
  );
}

export interface NewRepayment {
  id?: string;
  lendingId: string;
  date: string;
  amountMinor: number;
  note?: string | null;
}

/** Records a part-payment, then brings the entry's status in line. Returns the repayment's id. */
export async function insertRepayment(fields: NewRepayment, now: number = Date.now()): Promise<string> {
  const id = rowId('lrp', fields.id);
  const db = await getDb();
  await db.execute(
    `INSERT INTO lending_repayment (id, lending_id, date, amount_minor, note, created_at)
     VALUES ($1, $2, $3, $4, $5, $6)`,
    [id, fields.lendingId, fields.date, fields.amountMinor, fields.note ?? null, now],
  );
  await recomputeLendingStatus(fields.lendingId);
  return id;
}

/** Repayments are removed outright (they have no soft delete); the entry may reopen. */
export async function deleteRepayment(repaymentId: string, lendingId: string): Promise<void> {
  const db = await getDb();
  await db.execute('DELETE FROM lending_repayment WHERE id = $1', [repaymentId]);
  await recomputeLendingStatus(lendingId);
}

/**
 * Settled when the repayments reach the principal, open otherwise. Reads the entry whether
 * deleted or not; an entry that does not exist is left alone.
 */
export async function recomputeLendingStatus(lendingId: string, now: number = Date.now()): Promise<void> {
  const db = await getDb();
  const [entry] = await db.select<{ principalMinor: number; repaidMinor: number | null }>(
    `SELECT principal_minor AS principalMinor,
            COALESCE((SELECT SUM(r.amount_minor) FROM lending_repayment r
                       WHERE r.lending_id = lending.id), 0) AS repaidMinor
       FROM lending WHERE id = $1`,
    [lendingId],
  );
  if (!entry) return;
  await db.execute('UPDATE lending SET status = $1, updated_at = $2 WHERE id = $3', [
    settledStatus(entry.principalMinor, entry.repaidMinor ?? 0),
    now,
    lendingId,
  ]);
}
