// The recurrence table's statements: the only code that reads or writes it. The overview's
// coming-up read and the engine's rule commands live with their screens.
import { getDb } from '../db';
import { partialUpdate, rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

export type Frequency = 'daily' | 'weekly' | 'monthly' | 'quarterly' | 'yearly';

export interface Recurrence {
  id: string;
  bookId: string;
  frequency: Frequency;
  interval: number;
  dayOfMonth: number | null;
  /** Null only in rows written by other programs; read as 0. */
  weekdayMask: number | null;
  startDate: string;
  endDate: string | null;
  rrule: string;
  templateAccountId: string | null;
  templateCategoryId: string | null;
  templateAmountMinor: number | null;
  templateType: string | null;
  templateTransferAccountId: string | null;
  templateNotes: string | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** What a template sets; every field may be null (a plain reminder). */
export interface RecurrenceTemplate {
  templateAccountId: string | null;
  templateCategoryId: string | null;
  templateAmountMinor: number | null;
  templateType: string | null;
  templateTransferAccountId: string | null;
  templateNotes: string | null;
}

const RECURRENCE_COLUMNS = `id, book_id AS bookId, frequency, interval, day_of_month AS dayOfMonth,
            weekday_mask AS weekdayMask, start_date AS startDate, end_date AS endDate, rrule,
            template_account_id AS templateAccountId, template_category_id AS templateCategoryId,
            template_amount_minor AS templateAmountMinor, template_type AS templateType,
            template_transfer_account_id AS templateTransferAccountId, template_notes AS templateNotes,
            created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt`;

export async function listRecurrences(bookId: string): Promise<Recurrence[]> {
  const db = await getDb();
  return db.select<Recurrence>(
    `SELECT ${RECURRENCE_COLUMNS}
       FROM recurrence WHERE book_id = $1 AND deleted_at IS NULL ORDER BY start_date ASC`,
    [bookId],
  );
}

/** The live rule as saved now; null when it is gone. */
export async function getRecurrence(id: string): Promise<Recurrence | null> {
  const db = await getDb();
  const [row] = await db.select<Recurrence>(
    `SELECT ${RECURRENCE_COLUMNS} FROM recurrence WHERE id = $1 AND deleted_at IS NULL`,
    [id],
  );
  return row ?? null;
}

export interface NewRecurrence extends Partial<RecurrenceTemplate> {
  bookId: string;
  frequency: Frequency;
  interval: number;
  startDate: string;
  rrule: string;
  endDate?: string | null;
  dayOfMonth?: number | null;
  weekdayMask?: number;
  id?: string;
}

export async function insertRecurrence(input: NewRecurrence): Promise<string> {
  const id = rowId('rec', input.id);
  await insert(
    buildInsert('recurrence', [
      ['id', id],
      ['book_id', input.bookId],
      ['frequency', input.frequency],
      ['interval', input.interval],
      ['day_of_month', input.dayOfMonth ?? null],
      ['weekday_mask', input.weekdayMask ?? 0],
      ['start_date', input.startDate],
      ['end_date', input.endDate ?? null],
      ['rrule', input.rrule],
      ['template_account_id', input.templateAccountId ?? null],
      ['template_category_id', input.templateCategoryId ?? null],
      ['template_amount_minor', input.templateAmountMinor ?? null],
      ['template_type', input.templateType ?? null],
      ['template_transfer_account_id', input.templateTransferAccountId ?? null],
      ['template_notes', input.templateNotes ?? null],
    ]),
  );
  return id;
}

export interface RecurrencePatch extends Partial<RecurrenceTemplate> {
  frequency?: Frequency;
  interval?: number;
  startDate?: string;
  endDate?: string | null;
  dayOfMonth?: number | null;
  weekdayMask?: number;
  rrule?: string;
}

export const RECURRENCE_PATCH_COLUMNS = [
  ['frequency', 'frequency'],
  ['interval', 'interval'],
  ['startDate', 'start_date'],
  ['endDate', 'end_date'],
  ['dayOfMonth', 'day_of_month'],
  ['weekdayMask', 'weekday_mask'],
  ['rrule', 'rrule'],
  ['templateAccountId', 'template_account_id'],
  ['templateCategoryId', 'template_category_id'],
  ['templateAmountMinor', 'template_amount_minor'],
  ['templateType', 'template_type'],
  ['templateTransferAccountId', 'template_transfer_account_id'],
  ['templateNotes', 'template_notes'],
] as const;

export async function updateRecurrence(id: string, patch: RecurrencePatch): Promise<void> {
  await partialUpdate('recurrence', RECURRENCE_PATCH_COLUMNS, id, { ...patch });
}

export async function softDeleteRecurrence(id: string): Promise<void> {
  await softDelete('recurrence', id);
}
