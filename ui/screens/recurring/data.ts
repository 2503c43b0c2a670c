// The recurrence table's statements and the two recurrence engine commands.
import { callCommand } from '../../frame/commands';
import { getDb } from '../../frame/db';
import { partialUpdate, rowId, softDelete } from '../../frame/statements';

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

/** The rule as the engine commands take it. */
export interface RecurrenceArgs {
  frequency: Frequency;
  interval: number;
  startDate: string;
  endDate: string | null;
  dayOfMonth: number | null;
  weekdayMask: number;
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

export async function listRecurrences(bookId: string): Promise<Recurrence[]> {
  const db = await getDb();
  return db.select<Recurrence>(
    `SELECT id, book_id AS bookId, frequency, interval, day_of_month AS dayOfMonth,
            weekday_mask AS weekdayMask, start_date AS startDate, end_date AS endDate, rrule,
            template_account_id AS templateAccountId, template_category_id AS templateCategoryId,
            template_amount_minor AS templateAmountMinor, template_type AS templateType,
            template_transfer_account_id AS templateTransferAccountId, template_notes AS templateNotes,
            created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt
       FROM recurrence WHERE book_id = $1 AND deleted_at IS NULL ORDER BY start_date ASC`,
    [bookId],
  );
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
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO recurrence (id, book_id, frequency, interval, day_of_month, weekday_mask, start_date, end_date,
                             rrule, template_account_id, template_category_id, template_amount_minor,
                             template_type, template_transfer_account_id, template_notes,
                             created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, NULL)`,
    [
      id,
      input.bookId,
      input.frequency,
      input.interval,
      input.dayOfMonth ?? null,
      input.weekdayMask ?? 0,
      input.startDate,
      input.endDate ?? null,
      input.rrule,
      input.templateAccountId ?? null,
      input.templateCategoryId ?? null,
      input.templateAmountMinor ?? null,
      input.templateType ?? null,
      input.templateTransferAccountId ?? null,
      input.templateNotes ?? null,
      now,
      now,
    ],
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

/** The RRULE text of a rule; fails with the engine's own message for a bad rule. */
export async function toRruleString(rule: RecurrenceArgs): Promise<string> {
  return callCommand<string>('recurrence_to_rrule_string', { input: rule });
}

/** Up to `n` occurrence dates ("YYYY-MM-DD") on or after `from`, ascending. */
export async function nextOccurrences(rule: RecurrenceArgs, from: string, n: number): Promise<string[]> {
  return callCommand<string[]>('recurrence_next_occurrences', { input: { recurrence: rule, from, n } });
}
