import { describe, expect, it } from 'vitest';
import type { ScheduleRow } from '../../frame/loanSchedule';
import {
  monthEnds,
  netWorthAt,
  netWorthNotes,
  netWorthSeries,
  type LoanAtDate,
  type NetWorthInputs,
} from './netWorth';

const row = (period: number, principalPaidMinor: number, balanceAfterMinor: number): ScheduleRow => ({
  period,
  dueDate: `2025-0${period + 3}-05`,
  principalPaidMinor,
  interestPaidMinor: 100,
  balanceAfterMinor,
  finalPeriod: period === 3,
});

const ENDS = ['2025-02-28', '2025-03-31', '2025-04-30', '2025-05-31'];

const loan = (change: Partial<LoanAtDate>): LoanAtDate => ({
  name: 'Home loan',
  revolving: false,
  principalMinor: 1000,
  startDate: '2025-03-01',
  closedDate: null,
  schedule: { ok: true, rows: [] },
  paymentDates: [],
  ...change,
});

const NOTHING: NetWorthInputs = {
  today: '2025-06-15',
  balanceNowMinor: 0,
  accountMovesAfter: new Map(),
  holdings: [],
  lendings: [],
  loans: [],
};

describe('month ends', () => {
  it.each([
    ['2025-04-10', 3, ['2025-02-28', '2025-03-31', '2025-04-30']],
    ['2024-03-01', 2, ['2024-02-29', '2024-03-31']],
    ['2025-01-31', 2, ['2024-12-31', '2025-01-31']],
  ])('from %s, %i months', (today, count, ends) => {
    expect(monthEnds(today, count)).toEqual(ends);
  });

  it('gives 12, 24 or 36 points', () => {
    for (const n of [12, 24, 36]) expect(monthEnds('2025-04-10', n)).toHaveLength(n);
  });
});

describe('net worth at a month end', () => {
  it("walks back from today's balances in the worked example, the card owing March's food", () => {
    // Savings 50,000 + 1,00,000 − 30,000 − 10,000 − 5,000; Card 0 − 4,000 − 8,000 − 2,000 + 10,000.
    const inputs: NetWorthInputs = {
      ...NOTHING,
      balanceNowMinor: 10500000 - 400000,
      accountMovesAfter: new Map([
        ['2025-03', -400000],
        ['2025-04', 10000000 - 3000000 - 1000000 - 500000 + 1000000 - 1000000],
      ]),
    };
    expect(netWorthAt(inputs, '2025-02-28').netWorthMinor).toBe(5000000);
    expect(netWorthAt(inputs, '2025-03-31').accountsMinor).toBe(4600000);
    expect(netWorthAt(inputs, '2025-04-30')).toMatchObject({
      accountsMinor: 10100000,
      netWorthMinor: 10100000,
    });
  });

  it('counts a holding at what was put in until its value was typed, then at that value and what moved since', () => {
    // 9,000 typed on 15 April; 2,000 put in on 20 April and 500 taken out on 3 May after it.
    const inputs: NetWorthInputs = {
      ...NOTHING,
      holdings: [
        {
          id: 'inv',
          holding: { currentValueMinor: 900000, valueUpdatedAt: new Date(2025, 3, 15, 12).getTime() },
          movesSinceValue: [
            { date: '2025-04-15', netMinor: -100000 },
            { date: '2025-04-20', netMinor: 200000 },
            { date: '2025-05-03', netMinor: -50000 },
          ],
          invested: new Map([
            ['2025-02', 500000],
            ['2025-03', 300000],
            ['2025-04', -100000 + 200000],
            ['2025-05', -50000],
          ]),
        },
        {
          id: 'never',
          holding: { currentValueMinor: 0, valueUpdatedAt: null },
          movesSinceValue: [],
          invested: new Map([['2025-03', 50000]]),
        },
        // Sold off: a typed 0 is its value, not a missing one.
        {
          id: 'sold',
          holding: { currentValueMinor: 0, valueUpdatedAt: new Date(2025, 4, 2, 12).getTime() },
          movesSinceValue: [],
          invested: new Map([['2025-01', 70000]]),
        },
      ],
    };
    expect(
      netWorthSeries(inputs, ['2025-01-31', '2025-02-28', '2025-03-31', '2025-04-30', '2025-05-31']).map(
        (p) => p.investmentsMinor,
      ),
    ).toEqual([70000, 570000, 920000, 900000 + 200000 + 50000 + 70000, 900000 + 150000 + 50000]);
  });

  it('counts lending outstanding from its opening date, less the repayments made by then, never below 0', () => {
    const inputs: NetWorthInputs = {
      ...NOTHING,
      lendings: [
        {
          direction: 'receivable',
          principalMinor: 100000,
          openedDate: '2025-03-10',
          repayments: [
            { date: '2025-04-02', amountMinor: 40000 },
            { date: '2025-05-02', amountMinor: 90000 },
          ],
        },
        { direction: 'payable', principalMinor: 30000, openedDate: '2025-04-30', repayments: [] },
      ],
    };
    const points = netWorthSeries(inputs, ['2025-02-28', '2025-03-31', '2025-04-30', '2025-05-31']);
    expect(points.map((p) => [p.lentMinor, p.borrowedMinor, p.netWorthMinor])).toEqual([
      [0, 0, 0],
      [100000, 0, 100000],
      [60000, 30000, 30000],
      [0, 30000, -30000],
    ]);
  });

  it("owes a fixed loan's scheduled balance after the payments recorded by then, a revolving one its principal", () => {
    const schedule = [row(1, 300, 700), row(2, 300, 400), row(3, 400, 0)];
    const inputs: NetWorthInputs = {
      ...NOTHING,
      loans: [
        loan({ schedule: { ok: true, rows: schedule }, paymentDates: ['2025-04-05', '2025-05-05'] }),
        loan({
          revolving: true,
          principalMinor: 5000,
          startDate: '2025-04-20',
          paymentDates: ['2025-05-01'],
        }),
      ],
    };
    const points = netWorthSeries(inputs, ENDS);
    expect(points.map((p) => p.loansMinor)).toEqual([0, 1000, 700 + 5000, 400 + 5000]);
    expect(points[3]).toMatchObject({ liabilitiesMinor: 5400, assetsMinor: 0, netWorthMinor: -5400 });
    expect(netWorthNotes(inputs)).toEqual([]);
  });

  it('counts a loan without a schedule at its principal, says so, and still counts the rest', () => {
    const inputs: NetWorthInputs = {
      ...NOTHING,
      loans: [
        loan({
          schedule: { ok: true, rows: [row(1, 300, 700), row(2, 300, 400)] },
          paymentDates: ['2025-04-05'],
        }),
        loan({
          name: 'Car loan',
          principalMinor: 90000,
          startDate: '2025-04-01',
          schedule: { ok: false, reason: 'its EMI cannot repay it' },
          paymentDates: ['2025-04-05', '2025-05-05'],
        }),
      ],
    };
    expect(netWorthSeries(inputs, ENDS).map((p) => p.loansMinor)).toEqual([
      0,
      1000,
      700 + 90000,
      700 + 90000,
    ]);
    expect(netWorthNotes(inputs)).toEqual(['Car loan counted at its principal: its EMI cannot repay it']);
  });

  // Closed on 10 April: still owed at the end of March, nothing from then on. A defaulted loan is
  // still owed whatever is recorded after it stopped being paid.
  it.each<[string, Partial<LoanAtDate>, number[]]>([
    ['a closed loan counts 0 from its closing', { closedDate: '2025-04-10' }, [0, 700, 0, 0]],
    ['closed on a month end, 0 at that end', { closedDate: '2025-03-31' }, [0, 0, 0, 0]],
    ['a defaulted loan keeps its scheduled balance', {}, [0, 700, 700, 700]],
  ])('%s', (_, change, owed) => {
    const inputs: NetWorthInputs = {
      ...NOTHING,
      loans: [
        loan({
          schedule: { ok: true, rows: [row(1, 300, 700), row(2, 300, 400), row(3, 400, 0)] },
          paymentDates: ['2025-03-05'],
          ...change,
        }),
      ],
    };
    expect(netWorthSeries(inputs, ENDS).map((p) => p.loansMinor)).toEqual(owed);
  });
});
