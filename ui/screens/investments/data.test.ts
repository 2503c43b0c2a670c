import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../../frame/testing/fakeDb';

vi.mock('../../frame/db', () => import('../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import { investedByInvestment, investedFromFlows } from './data';

beforeEach(() => {
  fake.calls.length = 0;
  fake.rows = [];
});

describe('investedByInvestment', () => {
  it('maps the grouped sums to invested = out − in with the row count', async () => {
    fake.rows = [
      { investmentId: 'inv_a', outMinor: 500000, inMinor: 0, contributionCount: 2 },
      { investmentId: 'inv_b', outMinor: 100000, inMinor: 300000, contributionCount: 3 },
    ];
    const map = await investedByInvestment('book_1');
    expect([...map]).toEqual([
      ['inv_a', { investedMinor: 500000, contributionCount: 2 }],
      ['inv_b', { investedMinor: -200000, contributionCount: 3 }],
    ]);
    expect(fake.calls[0]?.params).toEqual(['book_1']);
    expect(fake.calls[0]?.sql).toMatch(/GROUP BY investment_id$/);
  });
});

describe('investedFromFlows', () => {
  it('sums out − in and counts the rows per holding, as the grouped read does', () => {
    const row = (investmentId: string, type: string, amountMinor: number) => ({
      investmentId,
      date: '2025-01-01',
      type,
      amountMinor,
    });
    const map = investedFromFlows([
      row('inv_a', 'investment_out', 300000),
      row('inv_b', 'investment_in', 300000),
      row('inv_a', 'investment_out', 200000),
      row('inv_b', 'investment_out', 100000),
      row('inv_b', 'investment_in', 0),
      // Not a contribution or withdrawal: neither summed nor counted.
      row('inv_c', 'expense', 900000),
    ]);
    expect([...map]).toEqual([
      ['inv_a', { investedMinor: 500000, contributionCount: 2 }],
      ['inv_b', { investedMinor: -200000, contributionCount: 3 }],
    ]);
  });

  it('is empty without rows', () => {
    expect(investedFromFlows([]).size).toBe(0);
  });
});
