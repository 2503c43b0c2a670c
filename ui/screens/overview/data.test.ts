import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SqlParam } from '../../frame/db';

// A fake database: each statement's answer is looked up by a piece of its text.
const fake = vi.hoisted(() => ({
  calls: [] as Array<{ sql: string; params: SqlParam[] }>,
  answers: [] as Array<[match: string, answer: (params: SqlParam[]) => unknown[]]>,
}));
vi.mock('../../frame/db', () => ({
  getDb: async () => ({
    select: async (sql: string, params: SqlParam[] = []) => {
      fake.calls.push({ sql, params });
      const hit = fake.answers.find(([match]) => sql.includes(match));
      return hit ? hit[1](params) : [];
    },
    execute: async () => {
      throw new Error('the overview writes nothing');
    },
  }),
}));

import {
  activeLoanProgress,
  CASH_FLOW_SQL,
  LATEST_OF_RECURRENCE_SQL,
  loadOverview,
  monthlyCashFlow,
  monthSummary,
  recentTransactions,
  RECURRENCES_SQL,
  upcomingRecurrences,
} from './data';

const answer = (match: string, rows: (params: SqlParam[]) => unknown[]) => fake.answers.push([match, rows]);

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

describe('monthSummary', () => {
  it("reads the month's first and last day and the scheduled EMIs, and nets the sums", async () => {
    answer('AS emi', () => [
      { income: 10000000, expense: 4000000, investmentOut: 2500000, investmentIn: 500000, emi: 3850000 },
    ]);
    answer('AS scheduled', () => [{ scheduled: 5730000 }]);
    const s = await monthSummary('book_1', 2028, 2);
    expect(s).toEqual({
      incomeMinor: 10000000,
      expenseMinor: 4000000,
      investmentOutMinor: 2500000,
      investmentInMinor: 500000,
      emiMinor: 3850000,
      scheduledEmiMinor: 5730000,
      netMinor: 4000000,
    });
    const sums = fake.calls.find((c) => c.sql.includes('AS emi'));
    expect(sums?.params).toEqual(['book_1', '2028-02-01', '2028-02-29']);
    expect(sums?.sql).toContain(
      "SUM(CASE WHEN type = 'expense' AND loan_id IS NOT NULL THEN amount_minor ELSE 0 END) AS emi",
    );
    expect(sums?.sql).toContain('book_id = $1 AND deleted_at IS NULL AND date >= $2 AND date <= $3');
    const scheduled = fake.calls.find((c) => c.sql.includes('AS scheduled'));
    expect(scheduled?.sql).toContain("status = 'active' AND revolving = 0");
    expect(scheduled?.params).toEqual(['book_1']);
  });

  it.each([
    [
      'NULL sums of an empty month',
      [{ income: null, expense: null, investmentOut: null, investmentIn: null, emi: null }],
      [{ scheduled: null }],
    ],
    ['missing rows', [], []],
  ])('reads %s as 0', async (_name, sums, scheduled) => {
    answer('AS emi', () => sums);
    answer('AS scheduled', () => scheduled);
    expect(await monthSummary('book_1', 2026, 4)).toEqual({
      incomeMinor: 0,
      expenseMinor: 0,
      investmentOutMinor: 0,
      investmentInMinor: 0,
      emiMinor: 0,
      scheduledEmiMinor: 0,
      netMinor: 0,
    });
  });
});

describe('monthlyCashFlow', () => {
  it('reads the range by book and date and fills it to one point per month', async () => {
    answer(CASH_FLOW_SQL, () => [{ ym: '2025-12', income: 100, expense: null, investmentOut: 5 }]);
    const points = await monthlyCashFlow('book_1', 2025, 11, 2026, 2);
    expect(fake.calls[0]?.params).toEqual(['book_1', '2025-11-01', '2026-02-28']);
    expect(fake.calls[0]?.sql).toContain('GROUP BY ym ORDER BY ym ASC');
    expect(points).toEqual([
      { yearMonth: '2025-11', incomeMinor: 0, expenseMinor: 0, investmentOutMinor: 0 },
      { yearMonth: '2025-12', incomeMinor: 100, expenseMinor: 0, investmentOutMinor: 5 },
      { yearMonth: '2026-01', incomeMinor: 0, expenseMinor: 0, investmentOutMinor: 0 },
      { yearMonth: '2026-02', incomeMinor: 0, expenseMinor: 0, investmentOutMinor: 0 },
    ]);
  });
});

describe('recentTransactions and activeLoanProgress', () => {
  it('asks for the count newest rows, with names from joins that keep deleted rows', async () => {
    await recentTransactions('book_1', 8);
    const [call] = fake.calls;
    expect(call?.params).toEqual(['book_1', 8]);
    expect(call?.sql).toContain('LEFT JOIN category c ON c.id = t.category_id');
    expect(call?.sql).toContain('LEFT JOIN account a ON a.id = t.account_id');
    expect(call?.sql).not.toMatch(/[ca]\.deleted_at/);
    expect(call?.sql).toContain('ORDER BY t.date DESC, t.created_at DESC LIMIT $2');
  });

  it("counts only live linked transactions of the book's active loans", async () => {
    await activeLoanProgress('book_1');
    const [call] = fake.calls;
    expect(call?.params).toEqual(['book_1']);
    expect(call?.sql).toContain('LEFT JOIN transaction_ t ON t.loan_id = l.id AND t.deleted_at IS NULL');
    expect(call?.sql).toContain("l.status = 'active'");
    expect(call?.sql).toContain('ORDER BY l.name COLLATE NOCASE ASC');
  });
});

describe('upcomingRecurrences', () => {
  const rule = (id: string, patch: Record<string, unknown> = {}) => ({
    id,
    frequency: 'monthly',
    dayOfMonth: 5,
    templateNotes: null,
    templateAmountMinor: null,
    templateType: null,
    ...patch,
  });
  const fifteenthOfApril = new Date(2026, 3, 15, 9, 30);

  it('keeps monthly rules due within the days, fills gaps from the latest transaction, sorts by date', async () => {
    answer(RECURRENCES_SQL, () => [
      rule('rec_31', {
        dayOfMonth: 31,
        templateNotes: 'Month end',
        templateAmountMinor: 900,
        templateType: 'expense',
      }),
      rule('rec_5', { templateNotes: 'Rent' }),
      rule('rec_weekly', { frequency: 'weekly', dayOfMonth: null }),
      rule('rec_noday', { dayOfMonth: null }),
      rule('rec_bare', { dayOfMonth: 20 }),
    ]);
    answer(LATEST_OF_RECURRENCE_SQL, ([, id]) =>
      id === 'rec_5' ? [{ amountMinor: 3200000, notes: 'April rent', type: 'expense' }] : [],
    );
    const items = await upcomingRecurrences('book_1', 30, fifteenthOfApril);
    expect(items).toEqual([
      { recurrenceId: 'rec_bare', date: '2026-04-20', lastAmountMinor: null, label: null, type: null },
      {
        recurrenceId: 'rec_31',
        date: '2026-04-30',
        lastAmountMinor: 900,
        label: 'Month end',
        type: 'expense',
      },
      { recurrenceId: 'rec_5', date: '2026-05-05', lastAmountMinor: 3200000, label: 'Rent', type: 'expense' },
    ]);
    // Only rules whose template leaves a gap read their latest transaction, one after another.
    expect(fake.calls.filter((c) => c.sql === LATEST_OF_RECURRENCE_SQL).map((c) => c.params)).toEqual([
      ['book_1', 'rec_5'],
      ['book_1', 'rec_bare'],
    ]);
  });

  it('leaves out a rule whose next date is beyond the horizon', async () => {
    answer(RECURRENCES_SQL, () => [rule('rec_5', { dayOfMonth: 5 })]);
    expect(await upcomingRecurrences('book_1', 7, fifteenthOfApril)).toEqual([]);
    expect(await upcomingRecurrences('book_1', 20, fifteenthOfApril)).toHaveLength(1);
  });
});

describe('loadOverview', () => {
  it('reads the chosen month, the twelve months ending with it, 8 recent rows and 30 days ahead', async () => {
    const o = await loadOverview('book_1', { year: 2026, month: 3 }, new Date(2026, 2, 10));
    expect(o.cashFlow.map((p) => p.yearMonth)).toEqual([
      '2025-04',
      '2025-05',
      '2025-06',
      '2025-07',
      '2025-08',
      '2025-09',
      '2025-10',
      '2025-11',
      '2025-12',
      '2026-01',
      '2026-02',
      '2026-03',
    ]);
    expect(fake.calls.find((c) => c.sql === CASH_FLOW_SQL)?.params).toEqual([
      'book_1',
      '2025-04-01',
      '2026-03-31',
    ]);
    expect(fake.calls.find((c) => c.sql.includes('LIMIT $2'))?.params).toEqual(['book_1', 8]);
    expect(o.lending).toEqual({
      receivableOutstanding: 0,
      payableOutstanding: 0,
      receivableCount: 0,
      payableCount: 0,
      nextDue: null,
    });
  });

  it('fails as a whole when one read fails', async () => {
    answer('FROM loan l', () => {
      throw new Error('disk I/O error');
    });
    await expect(loadOverview('book_1', { year: 2026, month: 3 })).rejects.toThrow('disk I/O error');
  });
});
