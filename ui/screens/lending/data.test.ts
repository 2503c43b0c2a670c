import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../../frame/testing/fakeDb';

vi.mock('../../frame/db', () => import('../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import {
  deleteRepayment,
  getLending,
  insertLending,
  insertRepayment,
  listRepayments,
  recomputeLendingStatus,
  softDeleteLending,
} from './data';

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
    expect(call?.sql).toContain("'open'");
    expect(call?.params).toEqual([
      id,
      'book_1',
      'Asha',
      'receivable',
      50_000,
      '2026-03-01',
      null,
      null,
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
    expect(fake.calls[0]?.params.slice(6, 9)).toEqual(['2026-02-01', 'acc_1', 'n']);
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

describe('repayments', () => {
  it('lists newest first', async () => {
    await listRepayments('lend_1');
    expect(fake.calls[0]?.sql).toMatch(/WHERE lending_id = \$1 ORDER BY date DESC, created_at DESC$/);
    for (const alias of ['lendingId', 'amountMinor', 'createdAt'])
      expect(fake.calls[0]?.sql).toContain(`AS ${alias}`);
  });

  it('an insert is followed by the status recomputation', async () => {
    fake.answers.push([{ principalMinor: 10_000, repaidMinor: 10_000 }]);
    const id = await insertRepayment({ lendingId: 'lend_1', date: '2026-03-05', amountMinor: 4_000 }, 99);
    expect(id).toMatch(/^lrp_[0-9A-Z]{26}$/);
    expect(fake.calls.map((c) => c.kind)).toEqual(['execute', 'select', 'execute']);
    expect(fake.calls[0]?.params).toEqual([id, 'lend_1', '2026-03-05', 4_000, null, 99]);
    expect(fake.calls[2]?.params.slice(0, 1)).toEqual(['settled']);
  });

  it('a delete removes the row outright, then recomputes', async () => {
    fake.answers.push([{ principalMinor: 10_000, repaidMinor: 6_000 }]);
    await deleteRepayment('lrp_1', 'lend_1');
    expect(fake.calls[0]).toMatchObject({
      sql: 'DELETE FROM lending_repayment WHERE id = $1',
      params: ['lrp_1'],
    });
    expect(fake.calls[2]?.params[0]).toBe('open');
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
