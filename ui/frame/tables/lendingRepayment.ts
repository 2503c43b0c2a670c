// The lending_repayment table's statements: the only code that reads or writes it. Repayments
// have no book and no soft delete; every change brings the entry's status in line.
import { getDb } from '../db';
import { rowId } from '../statements';
import { buildInsert, insert } from './insert';
import { recomputeLendingStatus } from './lending';

export interface Repayment {
  id: string;
  lendingId: string;
  date: string;
  amountMinor: number;
  note: string | null;
  createdAt: number;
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
  await insert(
    buildInsert(
      'lending_repayment',
      [
        ['id', id],
        ['lending_id', fields.lendingId],
        ['date', fields.date],
        ['amount_minor', fields.amountMinor],
        ['note', fields.note ?? null],
      ],
      now,
      'append-only',
    ),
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
