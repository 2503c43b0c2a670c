import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../../frame/testing/fakeDb';

vi.mock('../../frame/db', () => import('../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import { investedByInvestment } from './data';

beforeEach(() => {
  fake.calls.length = 0;
  fake.rows = [];
});

describe('investedByInvestment', () => {
  it('maps the grouped sums to invested = out − in with the row and contribution counts', async () => {
    fake.rows = [
      { investmentId: 'inv_a', outMinor: 500000, inMinor: 0, contributionCount: 2, putInCount: 2 },
      { investmentId: 'inv_b', outMinor: 100000, inMinor: 300000, contributionCount: 3, putInCount: 1 },
    ];
    const map = await investedByInvestment('book_1');
    expect([...map]).toEqual([
      ['inv_a', { investedMinor: 500000, contributionCount: 2, putInCount: 2 }],
      ['inv_b', { investedMinor: -200000, contributionCount: 3, putInCount: 1 }],
    ]);
    expect(fake.calls[0]?.params).toEqual(['book_1']);
    expect(fake.calls[0]?.sql).toMatch(/GROUP BY investment_id$/);
  });
});
