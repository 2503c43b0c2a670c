import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  NO_CONTRIBUTIONS,
  NO_KNOWN_HOLDING,
  NO_VALUE,
  holdingFlows,
  listRates,
  rateOf,
  type FlowRow,
} from './flows';

// Half past midnight on 1 April in India is still 31 March in UTC: the value's day must be
// the local one.
const savedTz = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Kolkata';
});
afterAll(() => {
  process.env.TZ = savedTz;
});

const TODAY = '2025-06-15';
const APRIL_1_0030_IST = Date.UTC(2025, 2, 31, 19, 0);

const out = (date: string, amountMinor: number, extra: Partial<FlowRow> = {}): FlowRow => ({
  investmentId: 'inv_a',
  date,
  type: 'investment_out',
  amountMinor,
  ...extra,
});
const withdrawal = (date: string, amountMinor: number): FlowRow => ({
  ...out(date, amountMinor),
  type: 'investment_in',
});

describe('holdingFlows', () => {
  it.each([
    [
      'contributions negative, withdrawals positive, value on its typed day',
      { currentValueMinor: 2200000, valueUpdatedAt: APRIL_1_0030_IST },
      [out('2024-04-01', 1000000), withdrawal('2024-07-01', 500000), out('2024-10-01', 1000000)],
      {
        ok: true,
        flows: [
          { date: '2024-04-01', amountMinor: -1000000 },
          { date: '2024-07-01', amountMinor: 500000 },
          { date: '2024-10-01', amountMinor: -1000000 },
          { date: '2025-04-01', amountMinor: 2200000 },
        ],
      },
    ],
    [
      'a value never stamped counts as today',
      { currentValueMinor: 1000000, valueUpdatedAt: null },
      [out('2024-01-01', 1000000)],
      {
        ok: true,
        flows: [
          { date: '2024-01-01', amountMinor: -1000000 },
          { date: TODAY, amountMinor: 1000000 },
        ],
      },
    ],
    [
      'deleted rows and rows of other types do not count',
      { currentValueMinor: 300000, valueUpdatedAt: null },
      [
        out('2024-01-01', 100000),
        out('2024-02-01', 99999900, { deletedAt: 5 }),
        { ...out('2024-03-01', 7000), type: 'expense' },
      ],
      {
        ok: true,
        flows: [
          { date: '2024-01-01', amountMinor: -100000 },
          { date: TODAY, amountMinor: 300000 },
        ],
      },
    ],
    [
      'no rows at all',
      { currentValueMinor: 300000, valueUpdatedAt: null },
      [],
      { ok: false, reason: NO_CONTRIBUTIONS },
    ],
    [
      'withdrawals only, or only deleted contributions',
      { currentValueMinor: 300000, valueUpdatedAt: null },
      [withdrawal('2024-01-01', 100), out('2024-02-01', 100, { deletedAt: 9 })],
      { ok: false, reason: NO_CONTRIBUTIONS },
    ],
    [
      // 22,000 typed on 1 April, and 5,000 put in on 1 May: the value today is 27,000, standing on 1 May.
      'money put in after the value was typed is in the last flow, dated the day it went in',
      { currentValueMinor: 2200000, valueUpdatedAt: APRIL_1_0030_IST },
      [out('2024-04-01', 1000000), out('2024-10-01', 1000000), out('2025-05-01', 500000)],
      {
        ok: true,
        flows: [
          { date: '2024-04-01', amountMinor: -1000000 },
          { date: '2024-10-01', amountMinor: -1000000 },
          { date: '2025-05-01', amountMinor: -500000 },
          { date: '2025-05-01', amountMinor: 2700000 },
        ],
      },
    ],
    [
      "a row dated after today is not in today's value",
      { currentValueMinor: 2200000, valueUpdatedAt: APRIL_1_0030_IST },
      [out('2024-04-01', 1000000), out('2025-07-01', 500000)],
      {
        ok: true,
        flows: [
          { date: '2024-04-01', amountMinor: -1000000 },
          { date: '2025-07-01', amountMinor: -500000 },
          { date: '2025-04-01', amountMinor: 2200000 },
        ],
      },
    ],
    [
      'a typed 0 is a value: a holding sold off has a rate',
      { currentValueMinor: 0, valueUpdatedAt: APRIL_1_0030_IST },
      [out('2024-04-01', 1000000), withdrawal('2025-03-31', 1200000)],
      {
        ok: true,
        flows: [
          { date: '2024-04-01', amountMinor: -1000000 },
          { date: '2025-03-31', amountMinor: 1200000 },
          { date: '2025-04-01', amountMinor: 0 },
        ],
      },
    ],
    [
      'contributions but no value typed in',
      { currentValueMinor: 0, valueUpdatedAt: null },
      [out('2024-01-01', 100000)],
      { ok: false, reason: NO_VALUE },
    ],
  ])('%s', (_name, holding, rows, expected) => {
    expect(holdingFlows(holding, rows, TODAY)).toEqual(expected);
  });
});

describe('rateOf', () => {
  it('asks for a rate only when there are flows', async () => {
    const asked: unknown[] = [];
    const solve = (flows: readonly unknown[]) => {
      asked.push(flows);
      return Promise.resolve({ ok: true as const, ratePct: 13.54 });
    };
    expect(await rateOf({ ok: false, reason: NO_VALUE }, solve)).toEqual({ ok: false, reason: NO_VALUE });
    expect(asked).toEqual([]);
    const flows = [{ date: '2024-01-01', amountMinor: -1 }];
    expect(await rateOf({ ok: true, flows }, solve)).toEqual({ ok: true, ratePct: 13.54 });
    expect(asked).toEqual([flows]);
  });
});

describe('listRates', () => {
  const holdings = [
    { id: 'inv_a', currentValueMinor: 2200000, valueUpdatedAt: APRIL_1_0030_IST },
    { id: 'inv_none', currentValueMinor: 500000, valueUpdatedAt: null },
    { id: 'inv_b', currentValueMinor: 500000, valueUpdatedAt: null },
    { id: 'inv_unvalued', currentValueMinor: 0, valueUpdatedAt: null },
  ];
  const putIn: Record<string, number> = { inv_a: 2, inv_b: 1, inv_unvalued: 3 };
  const contributionsOf = (id: string) => putIn[id] ?? 0;
  // inv_a's 1 April row is in its typed value; 3,000 went in on 2 May and 1,000 came out on 3 May.
  const moves: Record<string, Array<{ date: string; netMinor: number }>> = {
    inv_a: [
      { date: '2025-04-01', netMinor: 100000 },
      { date: '2025-05-02', netMinor: 300000 },
      { date: '2025-05-03', netMinor: -100000 },
    ],
  };
  const movesOf = (id: string) => moves[id] ?? [];

  it('sends the closing values of the holdings that can have a rate and puts each answer in its place', async () => {
    const asked: unknown[] = [];
    const rates = await listRates(holdings, contributionsOf, movesOf, TODAY, (closing) => {
      asked.push(closing);
      return Promise.resolve({
        sets: [
          { ok: true as const, ratePct: 13.54 },
          { ok: false as const, reason: 'XIRR needs at least two cash flows' },
        ],
        together: { ok: true as const, ratePct: 9.5 },
      });
    });
    // The value with what moved after its local day, standing on the last such day; a value
    // never stamped counts today.
    expect(asked).toEqual([
      [
        { key: 'inv_a', date: '2025-05-03', amountMinor: 2200000 + 200000 },
        { key: 'inv_b', date: TODAY, amountMinor: 500000 },
      ],
    ]);
    expect([...rates.perHolding]).toEqual([
      ['inv_a', { ok: true, ratePct: 13.54 }],
      ['inv_none', { ok: false, reason: NO_CONTRIBUTIONS }],
      ['inv_b', { ok: false, reason: 'XIRR needs at least two cash flows' }],
      ['inv_unvalued', { ok: false, reason: NO_VALUE }],
    ]);
    expect(rates.portfolio).toEqual({ ok: true, ratePct: 9.5 });
  });

  it('asks nothing when no holding can have a rate', async () => {
    const asked: unknown[] = [];
    const rates = await listRates(holdings.slice(1, 2), contributionsOf, movesOf, TODAY, (closing) => {
      asked.push(closing);
      return Promise.reject(new Error('not asked'));
    });
    expect(asked).toEqual([]);
    expect(rates.portfolio).toEqual({ ok: false, reason: NO_KNOWN_HOLDING });
    expect(rates.perHolding.get('inv_none')).toEqual({ ok: false, reason: NO_CONTRIBUTIONS });
  });
});
