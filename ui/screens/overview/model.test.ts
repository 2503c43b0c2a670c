import { describe, expect, it } from 'vitest';
import {
  addDays,
  chartRange,
  comingUpAmount,
  dayAndMonth,
  comingUpItem,
  emiChip,
  fillCashFlow,
  loanProgress,
  monthBounds,
  monthTitle,
  nextMonthlyDate,
  panelSignedAmount,
  peopleText,
  projectsMonthly,
  recentLabel,
  sortByDate,
  summarize,
  type LoanProgressRow,
  type MonthSummary,
  type RecurrenceRow,
} from './model';

describe('months', () => {
  it.each([
    ['March 2026 charts April 2025 to March 2026', { year: 2026, month: 3 }, { year: 2025, month: 4 }],
    ['December stays in its year', { year: 2026, month: 12 }, { year: 2026, month: 1 }],
    ['January reaches back to February', { year: 2026, month: 1 }, { year: 2025, month: 2 }],
  ])('%s', (_name, chosen, from) => {
    expect(chartRange(chosen)).toEqual({ from, to: chosen });
  });

  it.each([
    [{ year: 2028, month: 2 }, '2028-02-01', '2028-02-29'],
    [{ year: 2026, month: 2 }, '2026-02-01', '2026-02-28'],
    [{ year: 2026, month: 4 }, '2026-04-01', '2026-04-30'],
    [{ year: 2026, month: 12 }, '2026-12-01', '2026-12-31'],
  ])('bounds of %o', (m, first, last) => {
    expect(monthBounds(m)).toEqual({ first, last });
  });

  it('titles a month with its full name', () => {
    expect(monthTitle({ year: 2026, month: 3 })).toBe('March 2026');
  });
});

describe('fillCashFlow', () => {
  const row = (yearMonth: string, income: number) => ({
    yearMonth,
    incomeMinor: income,
    expenseMinor: 2,
    investmentOutMinor: 3,
  });

  it('gives twelve points across a year end, months without rows at zero', () => {
    const points = fillCashFlow(
      [row('2025-04', 10), row('2026-03', 20)],
      { year: 2025, month: 4 },
      {
        year: 2026,
        month: 3,
      },
    );
    expect(points.map((p) => p.yearMonth)).toEqual([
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
    expect(points[0]).toEqual(row('2025-04', 10));
    expect(points[11]).toEqual(row('2026-03', 20));
    expect(points[5]).toEqual({
      yearMonth: '2025-09',
      incomeMinor: 0,
      expenseMinor: 0,
      investmentOutMinor: 0,
    });
  });

  it('ignores rows outside the range', () => {
    const points = fillCashFlow([row('2024-01', 99)], { year: 2026, month: 1 }, { year: 2026, month: 2 });
    expect(points.map((p) => p.incomeMinor)).toEqual([0, 0]);
  });
});

describe('the month summary', () => {
  it('nets income less spend and investments out plus investments in', () => {
    const s = summarize(
      {
        incomeMinor: 10000000,
        expenseMinor: 4000000,
        investmentOutMinor: 2500000,
        investmentInMinor: 500000,
        emiMinor: 0,
      },
      0,
    );
    expect(s.netMinor).toBe(4000000);
  });

  const summary = (emiMinor: number, scheduledEmiMinor: number): MonthSummary => ({
    ...summarize(
      { incomeMinor: 0, expenseMinor: 0, investmentOutMinor: 0, investmentInMinor: 0, emiMinor },
      scheduledEmiMinor,
    ),
  });

  it.each([
    ['no scheduled EMI', 3850000, 0, 'no loans', 'default'],
    ['paid exactly', 5730000, 5730000, 'all paid', 'positive'],
    ['paid more', 6000000, 5730000, 'all paid', 'positive'],
    ['paid part', 3850000, 5730000, '₹38,500 paid', 'warn'],
    ['paid nothing', 0, 5730000, 'due', 'warn'],
  ])('EMI chip, %s', (_name, paid, scheduled, text, tone) => {
    expect(emiChip(summary(paid, scheduled))).toEqual({ text, tone });
  });

  it.each([
    ['from', 1, 'from 1 person'],
    ['from', 2, 'from 2 people'],
    ['to', 1, 'to 1 person'],
    ['to', 0, 'to 0 people'],
  ] as const)('people text %s %i', (preposition, n, text) => {
    expect(peopleText(preposition, n)).toBe(text);
  });
});

describe('coming up', () => {
  const ymd = (text: string) => {
    const [year, month, day] = text.split('-').map(Number) as [number, number, number];
    return { year, month, day };
  };

  it.each([
    ['day 31 on 15 April', 31, '2026-04-15', '2026-04-30'],
    ['day 31 on 30 April (today)', 31, '2026-04-30', '2026-04-30'],
    ['day 31 on 1 February', 31, '2026-02-01', '2026-02-28'],
    ['day 31 on 1 February of a leap year', 31, '2028-02-01', '2028-02-29'],
    ['day 5 on 10 March', 5, '2026-03-10', '2026-04-05'],
    ['day 5 on 5 March', 5, '2026-03-05', '2026-03-05'],
    ['day 30 on 31 January clamps into February', 30, '2026-01-31', '2026-02-28'],
    ['December rolls into January', 3, '2026-12-20', '2027-01-03'],
  ])('%s', (_name, day, today, next) => {
    expect(nextMonthlyDate(day, ymd(today))).toBe(next);
  });

  it.each([
    [ymd('2026-04-15'), 30, '2026-05-15'],
    [ymd('2026-12-15'), 30, '2027-01-14'],
    [ymd('2028-02-15'), 30, '2028-03-16'],
  ])('the horizon of %o plus %i days', (today, days, horizon) => {
    expect(addDays(today, days)).toBe(horizon);
  });

  const rule = (patch: Partial<RecurrenceRow> = {}): RecurrenceRow => ({
    id: 'rec_1',
    frequency: 'monthly',
    dayOfMonth: 5,
    templateNotes: null,
    templateAmountMinor: null,
    templateType: null,
    ...patch,
  });

  it.each([
    ['monthly with a day', rule(), true],
    ['monthly without a day', rule({ dayOfMonth: null }), false],
    ['weekly', rule({ frequency: 'weekly' }), false],
    ['quarterly with a day', rule({ frequency: 'quarterly' }), false],
    ['a day of 0', rule({ dayOfMonth: 0 }), false],
  ])('projects %s: %s', (_name, r, kept) => {
    expect(projectsMonthly(r)).toBe(kept);
  });

  const latest = { amountMinor: 700, notes: 'Last time', type: 'income' };
  it.each([
    [
      'template values win',
      rule({ templateAmountMinor: 500, templateNotes: 'Rent', templateType: 'expense' }),
      latest,
      500,
      'Rent',
      'expense',
    ],
    ['the latest transaction fills the gaps', rule({ templateNotes: 'Rent' }), latest, 700, 'Rent', 'income'],
    ['nothing known', rule(), null, null, null, null],
  ])('%s', (_name, r, last, amount, label, type) => {
    expect(comingUpItem(r, '2026-04-05', last)).toEqual({
      recurrenceId: 'rec_1',
      date: '2026-04-05',
      lastAmountMinor: amount,
      label,
      type,
    });
  });

  it('sorts by date and keeps the read order among equal dates', () => {
    const items = [
      { date: '2026-04-28', id: 'a' },
      { date: '2026-04-01', id: 'b' },
      { date: '2026-04-28', id: 'c' },
    ];
    expect(sortByDate(items).map((i) => i.id)).toEqual(['b', 'a', 'c']);
  });

  it.each([
    ['an expense reads negative', 500, 'expense', -500],
    ['income reads positive', 500, 'income', 500],
    ['an unknown type reads nothing', 500, null, null],
    ['an unknown amount reads nothing', null, 'expense', null],
  ])('%s', (_name, amount, type, shown) => {
    expect(comingUpAmount({ recurrenceId: 'r', date: 'd', lastAmountMinor: amount, label: null, type })).toBe(
      shown,
    );
  });
});

describe('panel rows', () => {
  it.each([
    ['income', 100],
    ['investment_in', 100],
    ['transfer', 100],
    ['expense', -100],
    ['investment_out', -100],
    ['something else', -100],
  ])('a %s row signs its amount %i', (type, signed) => {
    expect(panelSignedAmount(type, 100)).toBe(signed);
  });

  it.each([
    ['2026-04-05', '05 Apr'],
    ['2025-12-31', '31 Dec'],
    ['not a date', 'not a date'],
    ['2026-13-01', '2026-13-01'],
  ])('%s reads %s', (date, text) => {
    expect(dayAndMonth(date)).toBe(text);
  });

  it.each([
    [{ notes: 'Dinner', categoryName: 'Dining' }, 'Dinner'],
    [{ notes: null, categoryName: 'Dining' }, 'Dining'],
    [{ notes: '', categoryName: null }, '—'],
  ])('a recent row of %o is called %s', (row, text) => {
    expect(recentLabel(row)).toBe(text);
  });
});

describe('loanProgress', () => {
  const loan = (patch: Partial<LoanProgressRow>): LoanProgressRow => ({
    id: 'loan_1',
    name: 'Car',
    kind: 'auto',
    principalMinor: 100,
    emiMinor: 10,
    tenureMonths: 8,
    revolving: 0,
    paymentsMade: 0,
    paidMinor: 0,
    ...patch,
  });

  it.each([
    ['12.5% rounds up to 13%', loan({ paymentsMade: 1 }), { percent: 13 }],
    ['none paid', loan({ paymentsMade: 0 }), { percent: 0 }],
    ['more payments than months caps at 100%', loan({ paymentsMade: 9 }), { percent: 100 }],
    ['a half just under (7 of 200 = 3.5%)', loan({ tenureMonths: 200, paymentsMade: 7 }), { percent: 4 }],
    ['below a half rounds down (1 of 3)', loan({ tenureMonths: 3, paymentsMade: 1 }), { percent: 33 }],
    ['revolving credit', loan({ revolving: 1, tenureMonths: 0, paymentsMade: 4 }), { chip: 'revolving' }],
    ['no tenure', loan({ tenureMonths: 0, paymentsMade: 4 }), { chip: '4 paid' }],
  ])('%s', (_name, row, progress) => {
    expect(loanProgress(row)).toEqual(progress);
  });
});
