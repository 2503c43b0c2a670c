import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('./db', () => import('./testing/fakeDb').then((m) => m.fakeDbModule));

import {
  holdingValueOn,
  holdingValueText,
  movesOfRows,
  movesSinceValue,
  MOVES_SINCE_VALUE_SQL,
  typedValue,
  type DatedMove,
  type ValuedHolding,
} from './holdingValue';
import { fakeDb } from './testing/fakeDb';

// Half past midnight on 1 October in India is still 30 September in UTC: the typed day is the local one.
const savedTz = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Kolkata';
});
afterAll(() => {
  process.env.TZ = savedTz;
});

const OCT_1_0030_IST = Date.UTC(2025, 8, 30, 19, 0);
const TODAY = '2025-12-18';
const typed: ValuedHolding = { currentValueMinor: 5000000, valueUpdatedAt: OCT_1_0030_IST };

describe('the value typed', () => {
  it.each<[string, ValuedHolding, ReturnType<typeof typedValue>]>([
    ['on its local day', typed, { valueMinor: 5000000, date: '2025-10-01' }],
    [
      'a typed 0 is a value',
      { currentValueMinor: 0, valueUpdatedAt: OCT_1_0030_IST },
      { valueMinor: 0, date: '2025-10-01' },
    ],
    [
      'a value without a stamp counts as typed today',
      { currentValueMinor: 700, valueUpdatedAt: null },
      { valueMinor: 700, date: TODAY },
    ],
    ['0 without a stamp was never typed', { currentValueMinor: 0, valueUpdatedAt: null }, null],
  ])('%s', (_, holding, expected) => {
    expect(typedValue(holding, TODAY)).toEqual(expected);
  });
});

describe("a holding's value on a day", () => {
  // Rows on the typed day are in the typed value; after it, they add (or take away) up to the day.
  const moves: DatedMove[] = [
    { date: '2025-09-15', netMinor: 1000000 },
    { date: '2025-10-01', netMinor: 300000 },
    { date: '2025-10-05', netMinor: 1000000 },
    { date: '2025-11-05', netMinor: -400000 },
    { date: '2026-01-05', netMinor: 1000000 },
  ];
  it.each<[string, ValuedHolding, string, ReturnType<typeof holdingValueOn>]>([
    ['before the value was typed: none', typed, '2025-09-30', null],
    [
      'on the typed day: the typed value',
      typed,
      '2025-10-01',
      {
        valueMinor: 5000000,
        typedMinor: 5000000,
        typedDate: '2025-10-01',
        sinceMinor: 0,
        date: '2025-10-01',
      },
    ],
    [
      'money put in since is in it, standing on the day it went in',
      typed,
      '2025-10-31',
      {
        valueMinor: 6000000,
        typedMinor: 5000000,
        typedDate: '2025-10-01',
        sinceMinor: 1000000,
        date: '2025-10-05',
      },
    ],
    [
      'withdrawals since take away; later rows wait for their day',
      typed,
      TODAY,
      {
        valueMinor: 5600000,
        typedMinor: 5000000,
        typedDate: '2025-10-01',
        sinceMinor: 600000,
        date: '2025-11-05',
      },
    ],
    [
      'a holding sold off is worth what was put in since its 0',
      { currentValueMinor: 0, valueUpdatedAt: OCT_1_0030_IST },
      '2025-10-05',
      {
        valueMinor: 1000000,
        typedMinor: 0,
        typedDate: '2025-10-01',
        sinceMinor: 1000000,
        date: '2025-10-05',
      },
    ],
    ['never typed: none', { currentValueMinor: 0, valueUpdatedAt: null }, TODAY, null],
  ])('%s', (_, holding, day, expected) => {
    expect(holdingValueOn(holding, moves, day, TODAY)).toEqual(expected);
  });

  it.each([
    [600000, '2025-12-18', '₹50,000 typed on 1 Oct + ₹6,000 put in since'],
    [-600000, '2025-12-18', '₹50,000 typed on 1 Oct − ₹6,000 taken out since'],
    [1000000, '2026-01-31', '₹50,000 typed on 1 Oct 2025 + ₹10,000 put in since'],
    [0, '2025-12-18', null],
  ])('says how %i since reads on %s', (sinceMinor, day, text) => {
    const value = {
      valueMinor: 5000000 + sinceMinor,
      typedMinor: 5000000,
      typedDate: '2025-10-01',
      sinceMinor,
      date: day,
    };
    expect(holdingValueText(value, day)).toBe(text);
  });
});

describe('moves', () => {
  it('of linked rows: contributions in, withdrawals out, the rest left out', () => {
    expect(
      movesOfRows([
        { date: '2025-01-01', type: 'investment_out', amountMinor: 500 },
        { date: '2025-01-02', type: 'investment_in', amountMinor: 200 },
        { date: '2025-01-03', type: 'expense', amountMinor: 9 },
        { date: '2025-01-04', type: 'investment_out', amountMinor: 7, deletedAt: 1 },
      ]),
    ).toEqual([
      { date: '2025-01-01', netMinor: 500 },
      { date: '2025-01-02', netMinor: -200 },
    ]);
  });

  beforeEach(() => {
    fakeDb.calls.length = 0;
    fakeDb.answers.length = 0;
  });

  it('since the typed value, read for the book and grouped by holding', async () => {
    fakeDb.answers.push([
      { investmentId: 'inv_a', date: '2025-10-01', netMinor: 5 },
      { investmentId: 'inv_b', date: '2025-10-02', netMinor: -3 },
      { investmentId: 'inv_a', date: '2025-10-03', netMinor: 7 },
    ]);
    const moves = await movesSinceValue('book_1');
    expect(fakeDb.calls).toEqual([{ kind: 'select', sql: MOVES_SINCE_VALUE_SQL, params: ['book_1'] }]);
    expect([...moves]).toEqual([
      [
        'inv_a',
        [
          { date: '2025-10-01', netMinor: 5 },
          { date: '2025-10-03', netMinor: 7 },
        ],
      ],
      ['inv_b', [{ date: '2025-10-02', netMinor: -3 }]],
    ]);
  });
});
