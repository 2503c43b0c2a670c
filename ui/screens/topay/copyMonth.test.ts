import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../../frame/testing/fakeDb';
import type { ToPayItem } from '../../frame/tables/toPay';

vi.mock('../../frame/db', () => import('../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import { copyPreviousMonth } from './copyMonth';

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

function item(over: Partial<ToPayItem>): ToPayItem {
  return {
    id: 'top_1',
    bookId: 'book_1',
    month: '2025-12',
    name: 'Card',
    amountMinor: 1_000,
    dueDate: null,
    sourceKind: 'custom',
    sourceAccountId: null,
    sourceLoanId: null,
    paid: 1,
    paidOn: '2025-12-03',
    sort: 0,
    createdAt: 1,
    updatedAt: 1,
    deletedAt: null,
    ...over,
  };
}

describe('copyPreviousMonth', () => {
  it('reads the month before across the year and copies each item, in order, unticked and clamped', async () => {
    fake.answers.push([
      item({
        id: 'a',
        name: 'Card',
        dueDate: '2025-12-31',
        sourceKind: 'card',
        sourceAccountId: 'acc_1',
        sort: 2,
      }),
      item({
        id: 'b',
        name: 'EMI',
        dueDate: null,
        sourceKind: 'loan',
        sourceLoanId: 'loan_1',
        sort: 0,
        paid: 0,
      }),
    ]);
    expect(await copyPreviousMonth('book_1', '2026-01')).toBe(2);
    expect(fake.calls[0]?.params).toEqual(['book_1', '2025-12']);
    const inserts = fake.calls.slice(1);
    // Every copy is unticked (paid 0, paid_on NULL), whatever the original was.
    expect(inserts.map((c) => c.params.slice(1, 12))).toEqual([
      ['book_1', '2026-01', 'Card', 1_000, '2026-01-31', 'card', 'acc_1', null, 0, null, 2],
      ['book_1', '2026-01', 'EMI', 1_000, null, 'loan', null, 'loan_1', 0, null, 0],
    ]);
  });

  it('clamps into February', async () => {
    fake.answers.push([item({ dueDate: '2026-01-31' })]);
    await copyPreviousMonth('book_1', '2026-02');
    expect(fake.calls[1]?.params[5]).toBe('2026-02-28');
  });

  it('copies nothing from an empty month', async () => {
    expect(await copyPreviousMonth('book_1', '2026-03')).toBe(0);
    expect(fake.calls.map((c) => c.kind)).toEqual(['select']);
  });
});
