import { beforeEach, describe, expect, it, vi } from 'vitest';

const fake = vi.hoisted(() => ({
  asked: 0,
  answer: (): Promise<unknown> => Promise.resolve([]),
}));
vi.mock('./commands', () => ({
  callCommand: () => {
    fake.asked++;
    return fake.answer();
  },
}));

import { emiRefusal, readLoanSchedule, smallestEmiMinor } from './loanSchedule';
import type { Loan } from './tables/loan';

beforeEach(() => {
  fake.asked = 0;
});

// Each figure is the engine's own "need at least" for the same terms.
describe('the smallest EMI that repays a loan', () => {
  it.each([
    ['₹10 lakh at 8.5 % over 20 years', 100000000, 8.5, 240, 708334],
    ['₹10 at 12 %', 1000, 12, 12, 11],
    ['an interest of exactly half a paisa rounds to the even 0', 50, 12, 12, 1],
    ['one and a half paise round to the even 2', 150, 12, 12, 3],
    ['no interest', 100000, 0, 12, 1],
    ['a single period takes the whole balance', 100000, 12, 1, 1],
  ])('%s', (_, principalMinor, aprPct, tenureMonths, least) => {
    expect(smallestEmiMinor({ principalMinor, aprPct, tenureMonths })).toBe(least);
  });

  it('refuses an EMI below it in one sentence that names it, paise shown only when there are any', () => {
    const terms = { principalMinor: 100000000, aprPct: 8.5, tenureMonths: 240 };
    expect(emiRefusal({ ...terms, emiMinor: 708333 })).toBe(
      "The EMI must be at least ₹7,083.34 to repay this loan, as a smaller one does not cover the first month's interest.",
    );
    expect(emiRefusal({ ...terms, emiMinor: 708334 })).toBeNull();
    expect(emiRefusal({ principalMinor: 999900, aprPct: 12, tenureMonths: 12, emiMinor: 9999 })).toBe(
      "The EMI must be at least ₹100 to repay this loan, as a smaller one does not cover the first month's interest.",
    );
  });
});

const loan = (change: Partial<Loan>): Loan => ({
  id: 'loan_1',
  bookId: 'book_1',
  accountId: 'acc_1',
  name: 'Car loan',
  kind: 'auto',
  principalMinor: 1000000,
  interestApr: 12,
  tenureMonths: 12,
  startDate: '2025-01-01',
  emiMinor: 88849,
  revolving: 0,
  currencyCode: 'INR',
  status: 'active',
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
  ...change,
});

describe('a schedule read that does not fail', () => {
  it('answers the rows the engine gives', async () => {
    const rows = [{ period: 1 }];
    fake.answer = () => Promise.resolve(rows);
    await expect(readLoanSchedule(loan({}))).resolves.toEqual({ ok: true, rows });
  });

  it('says an EMI cannot repay the loan without asking the engine', async () => {
    await expect(readLoanSchedule(loan({ emiMinor: 10000 }))).resolves.toEqual({
      ok: false,
      reason: 'its EMI cannot repay it',
    });
    expect(fake.asked).toBe(0);
  });

  it("turns the engine's refusal into the reason", async () => {
    fake.answer = () => Promise.reject(new Error('date overflow while computing due date for period 3'));
    await expect(readLoanSchedule(loan({ startDate: '9999-10-01' }))).resolves.toEqual({
      ok: false,
      reason: 'its schedule could not be worked out (date overflow while computing due date for period 3)',
    });
  });

  it('asks nothing for revolving credit', async () => {
    await expect(readLoanSchedule(loan({ revolving: 1, tenureMonths: 0, emiMinor: 0 }))).resolves.toEqual({
      ok: true,
      rows: [],
    });
    expect(fake.asked).toBe(0);
  });
});
