import { describe, expect, it } from 'vitest';
import type { Recurrence } from '../../frame/tables/recurrence';
import {
  addDays,
  amountFieldText,
  occurrenceLabel,
  ordinal,
  preview,
  readAddForm,
  accountChoices,
  categoriesByName,
  readDayOfMonth,
  readInterval,
  ruleArgs,
  ruleTitle,
  templateFields,
  templateLine,
  transferWithoutDestination,
  upcomingAmount,
  upcomingItems,
} from './rules';

const rule = (over: Partial<Recurrence> = {}): Recurrence => ({
  id: 'rec_1',
  bookId: 'b',
  frequency: 'monthly',
  interval: 1,
  dayOfMonth: 5,
  weekdayMask: 0,
  startDate: '2025-01-20',
  endDate: null,
  rrule: 'RRULE:FREQ=MONTHLY;BYMONTHDAY=5',
  templateAccountId: null,
  templateCategoryId: null,
  templateAmountMinor: null,
  templateType: null,
  templateTransferAccountId: null,
  templateNotes: null,
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
  ...over,
});

const template = { templateAccountId: 'acc_1', templateAmountMinor: 500000, templateType: 'expense' };

describe('ordinal', () => {
  it.each([
    [1, '1st'],
    [2, '2nd'],
    [3, '3rd'],
    [4, '4th'],
    [11, '11th'],
    [12, '12th'],
    [13, '13th'],
    [21, '21st'],
    [22, '22nd'],
    [23, '23rd'],
    [31, '31st'],
    [111, '111th'], // 11–13 after taking modulo 100
    [112, '112th'],
    [101, '101st'],
  ])('%i is %s', (n, text) => expect(ordinal(n)).toBe(text));
});

describe('ruleTitle', () => {
  it.each<[string, Partial<Recurrence>, string]>([
    ['daily', { frequency: 'daily', dayOfMonth: null }, 'Every day'],
    ['daily every 3', { frequency: 'daily', interval: 3 }, 'Every 3 days'],
    ['weekly without days', { frequency: 'weekly', weekdayMask: 0 }, 'Weekly'],
    ['weekly with a null mask', { frequency: 'weekly', weekdayMask: null }, 'Weekly'],
    ['weekly Mon/Thu', { frequency: 'weekly', weekdayMask: 1 | 8 }, 'Weekly on Mon/Thu'],
    ['weekly only the unnamed bit', { frequency: 'weekly', weekdayMask: 128 }, 'Weekly'],
    ['every 2 weeks', { frequency: 'weekly', interval: 2, weekdayMask: 64 | 1 }, 'Every 2 weeks on Mon/Sun'],
    ['monthly', {}, 'Monthly on the 5th'],
    ['monthly every 2', { interval: 2, dayOfMonth: 22 }, 'Every 2 months on the 22nd'],
    [
      'monthly without a day takes the start day',
      { dayOfMonth: null, startDate: '2025-01-03' },
      'Monthly on the 3rd',
    ],
    ['quarterly', { frequency: 'quarterly', dayOfMonth: 11 }, 'Quarterly on the 11th'],
    [
      'every 2 quarters',
      { frequency: 'quarterly', interval: 2, dayOfMonth: 1 },
      'Every 2 quarters on the 1st',
    ],
    ['yearly', { frequency: 'yearly', dayOfMonth: 31 }, 'Yearly on the 31st'],
    [
      'every 4 years',
      { frequency: 'yearly', interval: 4, dayOfMonth: null, startDate: '2024-02-29' },
      'Every 4 years on the 29th',
    ],
  ])('%s', (_, over, title) => expect(ruleTitle(rule(over))).toBe(title));
});

describe('ruleArgs', () => {
  it('builds the engine rule, with absent day, end and mask as null, null and 0', () => {
    expect(ruleArgs(rule({ frequency: 'weekly', dayOfMonth: null, weekdayMask: null, ...template }))).toEqual(
      {
        frequency: 'weekly',
        interval: 1,
        startDate: '2025-01-20',
        endDate: null,
        dayOfMonth: null,
        weekdayMask: 0,
      },
    );
    expect(ruleArgs(rule({ endDate: '2025-12-31' }))).toMatchObject({ endDate: '2025-12-31', dayOfMonth: 5 });
  });
});

describe('occurrence label and amount', () => {
  it.each<[string, Partial<Recurrence>, string]>([
    ['notes win', { templateNotes: 'Rent' }, 'Rent'],
    ['blank notes fall back to the frequency', { templateNotes: '   ' }, 'Monthly'],
    ['no notes', { frequency: 'quarterly' }, 'Quarterly'],
  ])('%s', (_, over, label) => expect(occurrenceLabel(rule(over))).toBe(label));

  it.each<[string, Partial<Recurrence>, string | null]>([
    ['expense is negative', { ...template }, '\u2212₹5,000'],
    ['investment_out is negative', { ...template, templateType: 'investment_out' }, '\u2212₹5,000'],
    ['income is positive', { ...template, templateType: 'income' }, '+₹5,000'],
    ['investment_in is positive', { ...template, templateType: 'investment_in' }, '+₹5,000'],
    ['transfer has no sign', { ...template, templateType: 'transfer' }, '₹5,000'],
    ['no decimals', { ...template, templateAmountMinor: 123456 }, '\u2212₹1,235'],
    ['no account: no template', { ...template, templateAccountId: null }, null],
    ['no amount: no template', { ...template, templateAmountMinor: null }, null],
    ['no type: no template', { ...template, templateType: null }, null],
  ])('%s', (_, over, text) => expect(upcomingAmount(rule(over))).toBe(text));

  it('a transfer without destination gets the message naming its label', () => {
    const transfer = rule({ ...template, templateType: 'transfer', templateNotes: 'To savings' });
    expect(transferWithoutDestination(transfer)).toBe(
      '"To savings" is a transfer but has no destination account. Edit its template and pick where the money goes.',
    );
    expect(transferWithoutDestination({ ...transfer, templateTransferAccountId: 'acc_2' })).toBeNull();
    expect(transferWithoutDestination(rule(template))).toBeNull();
  });
});

describe('upcomingItems', () => {
  const a = rule({ id: 'rec_a', startDate: '2025-01-01' });
  const b = rule({ id: 'rec_b', startDate: '2025-02-01' });

  it('keeps dates up to and including the horizon, by date, one date in rule order', () => {
    const items = upcomingItems(
      [a, b],
      [
        ['2025-03-05', '2025-03-20', '2025-04-05'],
        ['2025-03-01', '2025-03-05', '2025-03-31'],
      ],
      '2025-03-31',
      new Set(),
    );
    expect(items.map((i) => i.key)).toEqual([
      'rec_b|2025-03-01',
      'rec_a|2025-03-05',
      'rec_b|2025-03-05',
      'rec_a|2025-03-20',
      'rec_b|2025-03-31',
    ]);
  });

  it('leaves out paid keys and rules without dates', () => {
    const items = upcomingItems(
      [a, b],
      [['2025-03-05', '2025-03-06'], []],
      '2025-04-01',
      new Set(['rec_a|2025-03-05']),
    );
    expect(items.map((i) => i.key)).toEqual(['rec_a|2025-03-06']);
  });
});

describe('dates and previews', () => {
  it.each([
    ['2025-01-31', 30, '2025-03-02'],
    ['2024-02-15', 30, '2024-03-16'], // leap year
    ['2025-12-15', 30, '2026-01-14'],
    ['2025-03-01', -1, '2025-02-28'],
  ])('%s plus %i days is %s', (from, days, to) => expect(addDays(from, days)).toBe(to));

  it.each<[string[], string, string | null]>([
    [[], 'Coming up', '—'],
    [['2025-03-05'], 'Next: 2025-03-05', null],
    [['2025-03-05', '2025-04-05'], 'Next: 2025-03-05', 'then 2025-04-05'],
    [['2025-03-05', '2025-04-05', '2025-05-05'], 'Next: 2025-03-05', 'then 2025-04-05 · 2025-05-05'],
  ])('preview of %j', (dates, heading, rest) => expect(preview(dates)).toEqual({ heading, rest }));
});

describe('template line', () => {
  it.each<[string, Partial<Recurrence>, string | undefined, string | undefined, string]>([
    ['everything', { templateType: 'expense' }, 'Rent', 'HDFC (bank)', 'expense · Rent · from HDFC (bank)'],
    ['income goes into', { templateType: 'income' }, undefined, 'HDFC (bank)', 'income · into HDFC (bank)'],
    ['no type reads expense', { templateType: null }, 'Rent', undefined, 'expense · Rent'],
    [
      'transfer goes from',
      { templateType: 'transfer' },
      undefined,
      'Cash (cash)',
      'transfer · from Cash (cash)',
    ],
  ])('%s', (_, over, category, account, line) =>
    expect(templateLine(rule(over), category, account)).toBe(line),
  );
});

describe('form reading', () => {
  it.each([
    ['', 1],
    ['0', 1],
    ['1', 1],
    ['12', 12],
  ])('Every %j is %i', (text, n) => expect(readInterval(text)).toBe(n));

  it.each<[string, string, number | null]>([
    ['monthly', '5', 5],
    ['monthly', '', null],
    ['monthly', '0', null],
    ['quarterly', '31', 31],
    ['yearly', '40', 40], // the engine refuses it with its own message
    ['daily', '5', null],
    ['weekly', '5', null],
  ])('%s day %j is %j', (frequency, text, day) =>
    expect(readDayOfMonth(frequency as Recurrence['frequency'], text)).toBe(day),
  );

  it.each([
    [null, ''],
    [500000, '5000'],
    [123450, '1234.5'],
    [123456, '1234.56'],
    [5, '0.05'],
  ])('%j paise edit as %j', (minor, text) => expect(amountFieldText(minor)).toBe(text));
});

describe('templateFields', () => {
  const input = {
    accountId: 'acc_1',
    categoryId: 'cat_1',
    amount: '5,000',
    type: 'transfer',
    transferAccountId: 'acc_2',
    notes: '  Rent  ',
  };

  it('keeps every field of a transfer with an amount, notes trimmed', () => {
    expect(templateFields(input)).toEqual({
      templateAccountId: 'acc_1',
      templateCategoryId: 'cat_1',
      templateAmountMinor: 500000,
      templateType: 'transfer',
      templateTransferAccountId: 'acc_2',
      templateNotes: 'Rent',
    });
  });

  it('without an amount keeps account and category but drops type and destination', () => {
    expect(templateFields({ ...input, amount: '  ', notes: ' ' })).toEqual({
      templateAccountId: 'acc_1',
      templateCategoryId: 'cat_1',
      templateAmountMinor: null,
      templateType: null,
      templateTransferAccountId: null,
      templateNotes: null,
    });
  });

  it('keeps a destination only for a transfer', () => {
    expect(templateFields({ ...input, type: 'expense' }).templateTransferAccountId).toBeNull();
    expect(templateFields({ ...input, transferAccountId: '' }).templateTransferAccountId).toBeNull();
  });

  it('reads "—" choices as none', () => {
    expect(templateFields({ ...input, accountId: '', categoryId: '' })).toMatchObject({
      templateAccountId: null,
      templateCategoryId: null,
    });
  });

  it('refuses an amount that is not a number', () => {
    expect(() => templateFields({ ...input, amount: '1.2.3' })).toThrow('Couldn\'t parse "1.2.3"');
  });
});

describe('readAddForm', () => {
  const form = {
    frequency: 'monthly' as const,
    every: '',
    dayOfMonth: '5',
    weekdayMask: 1,
    startDate: '2025-03-01',
    endDate: ' ',
    accountId: 'acc_1',
    categoryId: '',
    amount: '',
    type: 'expense',
    transferAccountId: '',
    notes: '',
  };

  it.each<[string, Partial<typeof form>, Partial<ReturnType<typeof readAddForm>['rule']>]>([
    [
      'monthly keeps the day, drops the mask; empty Every is 1',
      {},
      { interval: 1, dayOfMonth: 5, weekdayMask: 0, endDate: null },
    ],
    ['Every 0 is 1', { every: '0' }, { interval: 1 }],
    ['an empty day is none', { dayOfMonth: '' }, { dayOfMonth: null }],
    [
      'weekly keeps the mask, drops the day',
      { frequency: 'weekly' as never, weekdayMask: 0 },
      { weekdayMask: 0, dayOfMonth: null },
    ],
    ['weekly with toggles', { frequency: 'weekly' as never, weekdayMask: 9 }, { weekdayMask: 9 }],
    ['an end date', { endDate: '2025-12-31', every: '3' }, { endDate: '2025-12-31', interval: 3 }],
  ])('%s', (_, over, expected) => expect(readAddForm({ ...form, ...over }).rule).toMatchObject(expected));

  it('reads the template like the template dialog', () => {
    expect(readAddForm({ ...form, amount: '₹ 1,200' }).template).toMatchObject({
      templateAccountId: 'acc_1',
      templateAmountMinor: 120000,
      templateType: 'expense',
    });
  });
});

describe('accountChoices', () => {
  const accounts = [
    { id: 'a', archived: 0 },
    { id: 'b', archived: 1 },
    { id: 'c', archived: 0 },
  ];
  it.each<[string, string | null, string | null, string[]]>([
    ['live accounts only', null, null, ['a', 'c']],
    ['an archived account in use stays', 'b', null, ['a', 'b', 'c']],
    ['the source is left out of destinations', null, 'a', ['c']],
  ])('%s', (_, keep, exclude, ids) =>
    expect(accountChoices(accounts, keep, exclude).map((a) => a.id)).toEqual(ids),
  );
});

describe('categoriesByName', () => {
  it('sorts by name across kinds, ignoring case', () => {
    const sorted = categoriesByName([
      { name: 'salary' },
      { name: 'Rent' },
      { name: 'Fuel' },
      { name: 'bonus' },
    ]);
    expect(sorted.map((c) => c.name)).toEqual(['bonus', 'Fuel', 'Rent', 'salary']);
  });
});
