// The To Pay checklist's statements: the only code that reads or writes the to_pay table.
import { utcToday } from '../dates';
import { getDb } from '../db';
import { partialUpdate, rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

export type SourceKind = 'card' | 'loan' | 'custom';

export interface ToPayItem {
  id: string;
  bookId: string;
  /** "YYYY-MM". */
  month: string;
  name: string;
  amountMinor: number;
  dueDate: string | null;
  sourceKind: SourceKind;
  sourceAccountId: string | null;
  sourceLoanId: string | null;
  /** 1 ticked, 0 not. */
  paid: number;
  paidOn: string | null;
  sort: number;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** A month's live items: unticked first; dated before undated, by due date; then by sort and age. */
export async function listToPay(bookId: string, month: string): Promise<ToPayItem[]> {
  const db = await getDb();
  return db.select<ToPayItem>(
    `SELECT id, book_id AS bookId, month, name, amount_minor AS amountMinor, due_date AS dueDate,
            source_kind AS sourceKind, source_account_id AS sourceAccountId, source_loan_id AS sourceLoanId,
            paid, paid_on AS paidOn, sort, created_at AS createdAt, updated_at AS updatedAt,
            deleted_at AS deletedAt
       FROM to_pay WHERE book_id = $1 AND month = $2 AND deleted_at IS NULL
      ORDER BY paid ASC, (due_date IS NULL) ASC, due_date ASC, sort ASC, created_at ASC`,
    [bookId, month],
  );
}

export interface NewToPay {
  id?: string;
  bookId: string;
  month: string;
  name: string;
  amountMinor: number;
  dueDate?: string | null;
  sourceKind?: SourceKind | null;
  sourceAccountId?: string | null;
  sourceLoanId?: string | null;
  sort?: number;
}

/** A new item starts unticked. Returns its id. */
export async function insertToPay(fields: NewToPay, now: number = Date.now()): Promise<string> {
  const id = rowId('top', fields.id);
  await insert(
    buildInsert(
      'to_pay',
      [
        ['id', id],
        ['book_id', fields.bookId],
        ['month', fields.month],
        ['name', fields.name],
        ['amount_minor', fields.amountMinor],
        ['due_date', fields.dueDate ?? null],
        ['source_kind', fields.sourceKind ?? null],
        ['source_account_id', fields.sourceAccountId ?? null],
        ['source_loan_id', fields.sourceLoanId ?? null],
        ['paid', 0],
        ['paid_on', null],
        ['sort', fields.sort ?? 0],
      ],
      now,
    ),
  );
  return id;
}

export interface ToPayPatch {
  name?: string;
  amountMinor?: number;
  dueDate?: string | null;
}

const TO_PAY_COLUMNS = [
  ['name', 'name'],
  ['amountMinor', 'amount_minor'],
  ['dueDate', 'due_date'],
] as const;

/** Changes the present fields of a live item; an empty patch runs nothing. */
export async function updateToPay(id: string, patch: ToPayPatch): Promise<void> {
  await partialUpdate('to_pay', TO_PAY_COLUMNS, id, { ...patch });
}

export async function softDeleteToPay(id: string): Promise<void> {
  await softDelete('to_pay', id);
}

/** Ticking stamps the UTC day; unticking clears it. */
export async function setToPayPaid(id: string, ticked: boolean, now: Date = new Date()): Promise<void> {
  const db = await getDb();
  await db.execute('UPDATE to_pay SET paid = $1, paid_on = $2, updated_at = $3 WHERE id = $4', [
    ticked ? 1 : 0,
    ticked ? utcToday(now) : null,
    now.getTime(),
    id,
  ]);
}

/** The year's due and paid totals over every month of the book. */
export async function yearToPayTotals(bookId: string, year: number): Promise<{ due: number; paid: number }> {
  const db = await getDb();
  const [row] = await db.select<{ due: number | null; paid: number | null }>(
    `SELECT COALESCE(SUM(amount_minor), 0) AS due,
            COALESCE(SUM(CASE WHEN paid = 1 THEN amount_minor ELSE 0 END), 0) AS paid
       FROM to_pay WHERE book_id = $1 AND month LIKE $2 AND deleted_at IS NULL`,
    [bookId, `${String(year).padStart(4, '0')}-%`],
  );
  return { due: row?.due ?? 0, paid: row?.paid ?? 0 };
}
