import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import {
  getLending,
  insertLending,
  recomputeLendingStatus,
  settledStatus,
  softDeleteLending,
  summarizeLendings,
  withAmounts,
  type LendingRow,
} from './lending';

const REPAID = 'COALESCE((SELECT SUM(r.amount_minor) FROM lending_repayment r';

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

describe('getLending', () => {
  it('reads one live entry by id with its amounts', async () => {
    fake.answers.push([{ id: 'lend_1', principalMinor: 10_000, repaidMinor: 12_500 }]);
    const entry = await getLending('lend_1');
    expect(entry).toMatchObject({ repaidMinor: 12_500, outstandingMinor: 0 });
    expect(fake.calls[0]?.sql).toContain(REPAID);
    expect(fake.calls[0]?.sql).toMatch(/WHERE id = \$1 AND deleted_at IS NULL$/);
    expect(fake.calls[0]?.params).toEqual(['lend_1']);
  });

  it('is null when the entry is gone', async () => {
    expect(await getLending('lend_gone')).toBeNull();
  });
});

describe('insertLending', () => {
  it('writes an open entry with absent optional fields as NULL and one timestamp', async () => {
    const id = await insertLending(
      {
        bookId: 'book_1',
        person: 'Asha',
        direction: 'receivable',
        principalMinor: 50_000,
        openedDate: '2026-03-01',
      },
      1_700,
    );
    expect(id).toMatch(/^lend_[0-9A-Z]{26}$/);
    const [call] = fake.calls;
    expect(call?.sql).toContain(
      'status, notes, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $11, NULL)',
    );
    expect(call?.params).toEqual([
      id,
      'book_1',
      'Asha',
      'receivable',
      50_000,
      '2026-03-01',
      null,
      null,
      'open',
      null,
      1_700,
    ]);
  });

  it("keeps the caller's id", async () => {
    expect(
      await insertLending({
        id: 'lend_given',
        bookId: 'b',
        person: 'P',
        direction: 'payable',
        principalMinor: 1,
        openedDate: '2026-01-01',
        dueDate: '2026-02-01',
        accountId: 'acc_1',
        notes: 'n',
      }),
    ).toBe('lend_given');
    expect(fake.calls[0]?.params.slice(6, 10)).toEqual(['2026-02-01', 'acc_1', 'open', 'n']);
  });
});

describe('softDeleteLending', () => {
  it('marks only the entry, never its repayments', async () => {
    await softDeleteLending('lend_1');
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE lending SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
    );
    expect(fake.calls[0]?.params[1]).toBe('lend_1');
  });
});

describe('recomputeLendingStatus', () => {
  it.each([
    ['nothing repaid', 0, 'open'],
    ['part repaid', 9_999, 'open'],
    ['exactly repaid', 10_000, 'settled'],
    ['overpaid', 15_000, 'settled'],
  ])('%s: %s', async (_name, repaid, status) => {
    fake.answers.push([{ principalMinor: 10_000, repaidMinor: repaid }]);
    await recomputeLendingStatus('lend_1', 42);
    // Deleted entries are read too: the status follows the repayments whatever happens to the entry.
    expect(fake.calls[0]?.sql).toMatch(/FROM lending WHERE id = \$1$/);
    expect(fake.calls[1]).toMatchObject({
      sql: 'UPDATE lending SET status = $1, updated_at = $2 WHERE id = $3',
      params: [status, 42, 'lend_1'],
    });
  });

  it('does nothing for an entry that does not exist', async () => {
    await recomputeLendingStatus('lend_missing');
    expect(fake.calls.map((c) => c.kind)).toEqual(['select']);
  });
});

describe('settledStatus', () => {
  it.each([
    [10_000, 0, 'open'],
    [10_000, 9_999, 'open'],
    [10_000, 10_000, 'settled'],
    [10_000, 10_001, 'settled'],
  ])('principal %i repaid %i is %s', (principal, repaid, status) => {
    expect(settledStatus(principal, repaid)).toBe(status);
  });
});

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
