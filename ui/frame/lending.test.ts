import { describe, expect, it } from 'vitest';
import { summarizeLendings, withAmounts, type LendingRow } from './lending';

function row(over: Partial<LendingRow>): LendingRow {
  return {
    id: 'lend_1',
    bookId: 'book_1',
    person: 'Asha',
    direction: 'receivable',
    principalMinor: 10_000,
    openedDate: '2026-01-01',
    dueDate: null,
    accountId: null,
    status: 'open',
    notes: null,
    createdAt: 0,
    updatedAt: 0,
    deletedAt: null,
    ...over,
  };
}

describe('withAmounts', () => {
  it.each([
    ['no repayments yet (null sum)', null, 0, 10_000],
    ['a part-payment', 2_500, 2_500, 7_500],
    ['exactly the principal', 10_000, 10_000, 0],
    ['more than the principal never goes negative', 12_000, 12_000, 0],
  ])('%s', (_name, repaid, repaidMinor, outstandingMinor) => {
    expect(withAmounts(row({ repaidMinor: repaid }))).toMatchObject({ repaidMinor, outstandingMinor });
  });
});

describe('summarizeLendings', () => {
  it('sums open entries by direction and skips settled ones', () => {
    const entries = [
      row({ id: 'a', direction: 'receivable', principalMinor: 5_000, repaidMinor: 1_000 }),
      row({ id: 'b', direction: 'receivable', principalMinor: 3_000 }),
      row({ id: 'c', direction: 'payable', principalMinor: 9_000 }),
      row({ id: 'd', direction: 'payable', principalMinor: 7_000, repaidMinor: 7_000, status: 'settled' }),
    ].map(withAmounts);
    expect(summarizeLendings(entries)).toEqual({
      receivableOutstanding: 7_000,
      payableOutstanding: 9_000,
      receivableCount: 2,
      payableCount: 1,
      nextDue: null,
    });
  });

  it('names the earliest due open entry, the first listed among equal dates, never a settled one', () => {
    const entries = [
      row({ id: 'a', person: 'Late', dueDate: '2026-05-01' }),
      row({ id: 'b', person: 'Settled', dueDate: '2026-01-01', status: 'settled' }),
      row({ id: 'c', person: 'First', dueDate: '2026-03-01', repaidMinor: 4_000 }),
      row({ id: 'd', person: 'Second', dueDate: '2026-03-01' }),
    ].map(withAmounts);
    expect(summarizeLendings(entries).nextDue).toEqual({
      person: 'First',
      outstandingMinor: 6_000,
      dueDate: '2026-03-01',
    });
  });
});
