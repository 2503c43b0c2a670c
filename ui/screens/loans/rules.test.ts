import { describe, expect, it } from 'vitest';
import {
  accountsForEdit,
  aprField,
  aprTyping,
  emiMonth,
  pageCount,
  periodStatus,
  readLoanEdit,
  readNewLoan,
  readPrepayment,
  rupeesField,
  type LoanTermsForm,
} from './rules';
import { loanProgress, type ScheduleRow } from '../../frame/loanSchedule';

describe('typing filters', () => {
  it.each([
    [aprTyping, '8.5.1', '8.51'],
    [aprTyping, 'a.1.2', '.12'],
    [aprTyping, '12', '12'],
  ])('%o keeps only what the field accepts', (filter, typed, kept) => {
    expect(filter(typed)).toBe(kept);
  });
});

const form: LoanTermsForm = {
  name: '  Home loan ',
  kind: 'mortgage',
  accountId: 'acc_1',
  revolving: false,
  principal: '10,000',
  apr: '12',
  tenure: '12',
  emi: '888.49',
  startDate: '2024-01-31',
};

describe('readNewLoan', () => {
  it('reads the terms with the name trimmed and money in paise', () => {
    expect(readNewLoan(form)).toEqual({
      name: 'Home loan',
      kind: 'mortgage',
      accountId: 'acc_1',
      principalMinor: 1000000,
      interestApr: 12,
      tenureMonths: 12,
      startDate: '2024-01-31',
      emiMinor: 88849,
      revolving: 0,
    });
  });

  it('does nothing for a blank name, whatever else is wrong', () => {
    expect(readNewLoan({ ...form, name: '  ', accountId: '', principal: 'x' })).toBeNull();
  });

  it('reads an empty APR as 0 %', () => {
    expect(readNewLoan({ ...form, apr: '' })?.interestApr).toBe(0);
  });

  it('stores revolving credit with tenure and EMI 0', () => {
    const read = readNewLoan({ ...form, revolving: true, tenure: '', emi: '' });
    expect(read).toMatchObject({ tenureMonths: 0, emiMinor: 0, revolving: 1 });
  });

  it.each<[string, Partial<LoanTermsForm>, string]>([
    ['no account', { accountId: '', principal: 'x' }, 'Pick an account for the EMI auto-debit.'],
    ['bad principal before bad EMI', { principal: '1..2', emi: 'x' }, 'Couldn\'t parse "1..2"'],
    ['bad EMI before bad APR', { emi: '1.2.3', apr: '.' }, 'Couldn\'t parse "1.2.3"'],
    ['bad APR before bad tenure', { apr: '.', tenure: '' }, 'APR must be a non-negative number; got ".".'],
    [
      'bad tenure before zero principal',
      { tenure: '', principal: '0' },
      'Tenure (months) must be a positive integer; got "".',
    ],
    ['tenure 0', { tenure: '0' }, 'Tenure (months) must be a positive integer; got "0".'],
    ['zero principal before zero EMI', { principal: '', emi: '' }, 'Principal must be greater than zero.'],
    ['zero EMI', { emi: '0' }, 'EMI must be greater than zero for non-revolving loans.'],
  ])('%s', (_, change, message) => {
    expect(() => readNewLoan({ ...form, ...change })).toThrow(message);
  });

  it('revolving skips the tenure and EMI checks', () => {
    expect(() => readNewLoan({ ...form, revolving: true, tenure: '', emi: '' })).not.toThrow();
  });
});

// 10,000 at 12 % owes 100 in its first month: an EMI must pass that to repay anything.
describe('an EMI that cannot repay the loan', () => {
  const tooSmall =
    "The EMI must be at least ₹100.01 to repay this loan, as a smaller one does not cover the first month's interest.";
  it.each<[string, Partial<LoanTermsForm>, string | null]>([
    ['the interest alone', { emi: '100' }, tooSmall],
    ['a paisa more', { emi: '100.01' }, null],
    ['well below', { emi: '5' }, tooSmall],
    [
      'a whole-rupee smallest EMI shows no paise',
      { principal: '9,999', emi: '99' },
      "The EMI must be at least ₹100 to repay this loan, as a smaller one does not cover the first month's interest.",
    ],
    ['no interest: any EMI', { apr: '0', emi: '1' }, null],
    ['one period takes the whole balance', { tenure: '1', emi: '1' }, null],
  ])('%s', (_, change, message) => {
    for (const read of [readNewLoan, readLoanEdit]) {
      if (message === null) expect(() => read({ ...form, ...change })).not.toThrow();
      else expect(() => read({ ...form, ...change })).toThrow(message);
    }
  });

  it('comes after every other check', () => {
    expect(() => readNewLoan({ ...form, emi: '1', apr: '.' })).toThrow('APR must be a non-negative number');
    expect(() => readLoanEdit({ ...form, emi: '1', apr: '.' })).toThrow('APR must be a non-negative number');
  });
});

describe('readLoanEdit', () => {
  it.each<[string, Partial<LoanTermsForm>, string]>([
    ['blank name first', { name: ' ', principal: '0' }, 'Name cannot be empty.'],
    ['principal next', { principal: '0', emi: '0' }, 'Principal must be greater than zero.'],
    ['EMI before tenure', { emi: '', tenure: '' }, 'EMI must be greater than zero for fixed-tenure loans.'],
    ['tenure before APR', { tenure: '1.5', apr: '.' }, 'Tenure must be a positive integer; got "1.5".'],
    ['APR last', { apr: '.' }, 'APR must be a non-negative number; got ".".'],
  ])('%s', (_, change, message) => {
    expect(() => readLoanEdit({ ...form, ...change })).toThrow(message);
  });

  it('a revolving loan keeps no tenure or EMI', () => {
    expect(readLoanEdit({ ...form, revolving: true, emi: '', tenure: '' })).toMatchObject({
      tenureMonths: 0,
      emiMinor: 0,
      revolving: 1,
    });
  });
});

describe('prefills', () => {
  it.each([
    [1000000, '10000'],
    [88849, '888.49'],
    [0, '0'],
  ])('amount %i as %s', (minor, text) => {
    expect(rupeesField(minor)).toBe(text);
  });

  it.each([
    [8.5, '8.50'],
    [0, '0.00'],
    [8.125, '8.125'],
  ])('APR %d as %s', (apr, text) => {
    expect(aprField(apr)).toBe(text);
  });
});

describe('emiMonth', () => {
  it.each([
    [new Date(2025, 2, 15, 23, 59), '2025-03-01', '2025-03-31', 'March 2025'],
    [new Date(2024, 1, 1, 0, 0), '2024-02-01', '2024-02-29', 'February 2024'],
    [new Date(2023, 11, 31, 12), '2023-12-01', '2023-12-31', 'December 2023'],
  ])('the local month of %s', (now, first, last, label) => {
    expect(emiMonth(now)).toEqual({ first, last, label });
  });
});

describe('readPrepayment', () => {
  it('reads rupees and the period', () => {
    expect(readPrepayment('₹3,000', '3', 12)).toEqual({
      ok: true,
      value: { extraMinor: 300000, atPeriod: 3 },
    });
  });

  it.each([
    [' ₹ , ', '3', 'Enter an extra-payment amount.'],
    ['0', '3', 'Extra payment must be a positive number; got "0".'],
    ['1.2.3', '3', 'Extra payment must be a positive number; got "1.2.3".'],
    ['100', '', 'Period must be a whole number from 1 to 12.'],
    ['100', '0', 'Period must be a whole number from 1 to 12.'],
    ['100', '13', 'Period must be a whole number from 1 to 12.'],
  ])('extra %o at %o', (extra, period, message) => {
    expect(readPrepayment(extra, period, 12)).toEqual({ ok: false, reason: message });
  });
});

// The worked example's schedule shape, cut to four rows for the sums.
const rows: ScheduleRow[] = [
  {
    period: 1,
    dueDate: '2024-02-29',
    principalPaidMinor: 400,
    interestPaidMinor: 30,
    balanceAfterMinor: 600,
    finalPeriod: false,
  },
  {
    period: 2,
    dueDate: '2024-03-31',
    principalPaidMinor: 300,
    interestPaidMinor: 20,
    balanceAfterMinor: 300,
    finalPeriod: false,
  },
  {
    period: 3,
    dueDate: '2024-04-30',
    principalPaidMinor: 200,
    interestPaidMinor: 10,
    balanceAfterMinor: 100,
    finalPeriod: false,
  },
  {
    period: 4,
    dueDate: '2024-05-31',
    principalPaidMinor: 100,
    interestPaidMinor: 5,
    balanceAfterMinor: 0,
    finalPeriod: true,
  },
];

describe('loanProgress', () => {
  it.each([
    [
      0,
      {
        paidPrincipalMinor: 0,
        paidInterestMinor: 0,
        interestRemainingMinor: 65,
        outstandingMinor: 1000,
        percent: 0,
      },
    ],
    [
      2,
      {
        paidPrincipalMinor: 700,
        paidInterestMinor: 50,
        interestRemainingMinor: 15,
        outstandingMinor: 300,
        percent: 70,
      },
    ],
    [
      14,
      {
        paidPrincipalMinor: 1000,
        paidInterestMinor: 65,
        interestRemainingMinor: 0,
        outstandingMinor: 0,
        percent: 100,
      },
    ],
  ])('with %i payments', (paid, expected) => {
    expect(loanProgress(rows, paid, 1000)).toEqual({ ...expected, totalInterestMinor: 65 });
  });

  it.each([
    [125, 1000, 13], // 12.5 rounds up
    [124, 1000, 12],
    [400, 200, 100], // never above 100
    [400, 0, 100], // a zero principal counts as 1
    [29, 200, 15], // an exact half in floating point reads 14.499…
    [57, 200, 29],
    [5, 200, 3],
    [4503599627370495, 9007199254740990, 50], // no precision lost near the largest safe amount
  ])('percent of %i paid on %i is %i', (paid, principal, percent) => {
    const one: ScheduleRow[] = [{ ...rows[0]!, principalPaidMinor: paid }];
    expect(loanProgress(one, 1, principal).percent).toBe(percent);
  });
});

describe('schedule pages and chips', () => {
  it.each([
    [0, 1],
    [12, 1],
    [13, 2],
    [360, 30],
  ])('%i rows fill %i pages', (n, pages) => {
    expect(pageCount(n)).toBe(pages);
  });

  it.each([
    [1, 1, 'paid'],
    [4, 4, 'paid'],
    [4, 3, 'final'],
    [2, 1, 'upcoming'],
  ] as const)('period %i with %i paid is %s', (period, paid, status) => {
    expect(periodStatus(rows[period - 1]!, paid)).toBe(status);
  });
});

describe('accountsForEdit', () => {
  const accounts = [
    { id: 'a', name: 'Cash', kind: 'cash', archived: 0 },
    { id: 'b', name: 'Old bank', kind: 'bank', archived: 1 },
    { id: 'c', name: 'Card', kind: 'card', archived: 0 },
  ];
  // The loan's own account stays chosen even when archived, marked so; nothing moves the loan
  // to another account unless the user picks one.
  it.each([
    ['a live account', 'a', ['Cash', 'Card'], 'a'],
    ['an archived account, kept and marked', 'b', ['Cash', 'Old bank (archived)', 'Card'], 'b'],
    ['an account no longer listed: the first offered', 'gone', ['Cash', 'Card'], 'a'],
  ])('%s', (_, stored, names, chosen) => {
    const { choices, accountId } = accountsForEdit(accounts, stored);
    expect(choices.map((a) => a.name)).toEqual(names);
    expect(accountId).toBe(chosen);
  });

  it('keeps an archived account when no live one is left', () => {
    const { choices, accountId } = accountsForEdit([accounts[1]!], 'b');
    expect(choices.map((a) => a.id)).toEqual(['b']);
    expect(accountId).toBe('b');
  });
});
