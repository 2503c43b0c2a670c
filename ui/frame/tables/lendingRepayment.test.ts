import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { deleteRepayment, insertRepayment, listRepayments } from './lendingRepayment';

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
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
