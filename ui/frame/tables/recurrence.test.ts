import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { insertRecurrence, listRecurrences, softDeleteRecurrence, updateRecurrence } from './recurrence';

beforeEach(() => {
  fakeDb.calls.length = 0;
});

describe('recurrence statements', () => {
  it('lists the live rules of the book by start date', async () => {
    await listRecurrences('book_1');
    const [call] = fakeDb.calls;
    expect(call?.sql).toContain(
      'FROM recurrence WHERE book_id = $1 AND deleted_at IS NULL ORDER BY start_date ASC',
    );
    expect(call?.sql).toContain('template_transfer_account_id AS templateTransferAccountId');
    expect(call?.params).toEqual(['book_1']);
  });

  it('inserts absent day, end and template as NULL and an absent mask as 0', async () => {
    const id = await insertRecurrence({
      bookId: 'b',
      frequency: 'daily',
      interval: 1,
      startDate: '2025-03-01',
      rrule: 'RRULE:FREQ=DAILY',
    });
    expect(id).toMatch(/^rec_[0-9A-HJKMNP-TV-Z]{26}$/);
    const [call] = fakeDb.calls;
    const now = call?.params[15];
    expect(typeof now).toBe('number');
    expect(call?.params).toEqual([
      id,
      'b',
      'daily',
      1,
      null,
      0,
      '2025-03-01',
      null,
      'RRULE:FREQ=DAILY',
      null,
      null,
      null,
      null,
      null,
      null,
      now,
    ]);
    // created_at and updated_at take the one time.
    expect(call?.sql).toMatch(/\$16, \$16, NULL\)$/);
  });

  it('keeps a given id and every template field', async () => {
    await insertRecurrence({
      id: 'rec_given',
      bookId: 'b',
      frequency: 'weekly',
      interval: 2,
      startDate: '2025-03-01',
      weekdayMask: 21,
      rrule: 'R',
      templateAccountId: 'acc_1',
      templateCategoryId: 'cat_1',
      templateAmountMinor: 100,
      templateType: 'transfer',
      templateTransferAccountId: 'acc_2',
      templateNotes: 'SIP',
    });
    expect(fakeDb.calls[0]?.params.slice(0, 15)).toEqual([
      'rec_given',
      'b',
      'weekly',
      2,
      null,
      21,
      '2025-03-01',
      null,
      'R',
      'acc_1',
      'cat_1',
      100,
      'transfer',
      'acc_2',
      'SIP',
    ]);
  });

  it('updates in the fixed column order, whatever order the patch names them', async () => {
    await updateRecurrence('rec_1', {
      templateNotes: null,
      rrule: 'RRULE:FREQ=DAILY;UNTIL=20251231',
      templateTransferAccountId: 'acc_2',
      endDate: '2025-12-31',
      templateAmountMinor: 5,
    });
    const [call] = fakeDb.calls;
    expect(call?.sql).toBe(
      'UPDATE recurrence SET end_date = $1, rrule = $2, template_amount_minor = $3, template_transfer_account_id = $4, template_notes = $5, updated_at = $6 WHERE id = $7 AND deleted_at IS NULL',
    );
    expect(call?.params).toEqual([
      '2025-12-31',
      'RRULE:FREQ=DAILY;UNTIL=20251231',
      5,
      'acc_2',
      null,
      call?.params[5],
      'rec_1',
    ]);
  });

  it('runs nothing for an empty patch', async () => {
    await updateRecurrence('rec_1', {});
    expect(fakeDb.calls).toEqual([]);
  });

  it('soft-deletes a live row only', async () => {
    await softDeleteRecurrence('rec_1');
    const [call] = fakeDb.calls;
    expect(call?.sql).toBe(
      'UPDATE recurrence SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
    );
    expect(call?.params[1]).toBe('rec_1');
  });
});
