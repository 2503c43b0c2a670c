import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { insertToPay, listToPay, setToPayPaid, softDeleteToPay, updateToPay, yearToPayTotals } from './toPay';

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

describe('listToPay', () => {
  it("reads one month's live items, unticked and dated first", async () => {
    await listToPay('book_1', '2026-03');
    const [call] = fake.calls;
    expect(call?.params).toEqual(['book_1', '2026-03']);
    expect(call?.sql).toContain('WHERE book_id = $1 AND month = $2 AND deleted_at IS NULL');
    expect(call?.sql).toMatch(
      /ORDER BY paid ASC, \(due_date IS NULL\) ASC, due_date ASC, sort ASC, created_at ASC$/,
    );
    for (const alias of [
      'amountMinor',
      'dueDate',
      'sourceKind',
      'sourceAccountId',
      'sourceLoanId',
      'paidOn',
    ]) {
      expect(call?.sql).toContain(`AS ${alias}`);
    }
  });
});

describe('insertToPay', () => {
  it('starts unticked, with absent fields NULL and sort 0', async () => {
    const id = await insertToPay({ bookId: 'b', month: '2026-03', name: 'Rent', amountMinor: 0 }, 7);
    expect(id).toMatch(/^top_[0-9A-Z]{26}$/);
    expect(fake.calls[0]?.sql).toContain(
      'paid, paid_on, sort, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $13, NULL)',
    );
    expect(fake.calls[0]?.params).toEqual([
      id,
      'b',
      '2026-03',
      'Rent',
      0,
      null,
      null,
      null,
      null,
      0,
      null,
      0,
      7,
    ]);
  });
});

describe('updateToPay', () => {
  it('sets the present fields in the fixed order, never on a deleted row', async () => {
    await updateToPay('top_1', { dueDate: null, amountMinor: 5, name: 'X' });
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE to_pay SET name = $1, amount_minor = $2, due_date = $3, updated_at = $4 WHERE id = $5 AND deleted_at IS NULL',
    );
    expect(fake.calls[0]?.params.slice(0, 3)).toEqual(['X', 5, null]);
  });

  it('runs nothing for an empty patch', async () => {
    await updateToPay('top_1', {});
    expect(fake.calls).toHaveLength(0);
  });
});

describe('softDeleteToPay', () => {
  it('marks the row', async () => {
    await softDeleteToPay('top_1');
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE to_pay SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
    );
  });
});

describe('setToPayPaid', () => {
  // 23:30 on 9 March in UTC is already 10 March in India: the stamp is the UTC day.
  const now = new Date(Date.UTC(2026, 2, 9, 23, 30));
  it.each([
    [true, 1, '2026-03-09'],
    [false, 0, null],
  ])('ticked=%s', async (ticked, paid, paidOn) => {
    await setToPayPaid('top_1', ticked, now);
    expect(fake.calls[0]).toMatchObject({
      sql: 'UPDATE to_pay SET paid = $1, paid_on = $2, updated_at = $3 WHERE id = $4',
      params: [paid, paidOn, now.getTime(), 'top_1'],
    });
  });
});

describe('yearToPayTotals', () => {
  it("sums one year's months", async () => {
    fake.answers.push([{ due: 9_000, paid: 4_000 }]);
    expect(await yearToPayTotals('book_1', 2026)).toEqual({ due: 9_000, paid: 4_000 });
    expect(fake.calls[0]?.params).toEqual(['book_1', '2026-%']);
    expect(fake.calls[0]?.sql).toContain('WHERE book_id = $1 AND month LIKE $2 AND deleted_at IS NULL');
  });

  it('is 0 and 0 without an answer row', async () => {
    expect(await yearToPayTotals('book_1', 2026)).toEqual({ due: 0, paid: 0 });
  });
});
