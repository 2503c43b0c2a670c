import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  NO_CONTRIBUTIONS,
  NO_KNOWN_HOLDING,
  NO_VALUE,
  flowsByHolding,
  holdingFlows,
  portfolioFlows,
  rateOf,
  ratesOf,
  valueDate,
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

describe('valueDate', () => {
  it('takes the local calendar day of the stamp, or today without one', () => {
    expect(new Date(APRIL_1_0030_IST).toISOString().slice(0, 10)).toBe('2025-03-31');
    expect(valueDate(APRIL_1_0030_IST, TODAY)).toBe('2025-04-01');
    expect(valueDate(null, TODAY)).toBe(TODAY);
  });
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
      'contributions but no value typed in',
      { currentValueMinor: 0, valueUpdatedAt: null },
      [out('2024-01-01', 100000)],
      { ok: false, reason: NO_VALUE },
    ],
  ])('%s', (_name, holding, rows, expected) => {
    expect(holdingFlows(holding, rows, TODAY)).toEqual(expected);
  });
});

describe('flowsByHolding and portfolioFlows', () => {
  const holdings = [
    { id: 'inv_a', currentValueMinor: 2200000, valueUpdatedAt: null },
    { id: 'inv_b', currentValueMinor: 500000, valueUpdatedAt: null },
    { id: 'inv_c', currentValueMinor: 0, valueUpdatedAt: null },
  ];
  const rows: FlowRow[] = [
    out('2024-04-01', 1000000),
    out('2024-05-01', 400000, { investmentId: 'inv_b' }),
    out('2024-10-01', 1000000),
    out('2024-06-01', 100, { investmentId: 'inv_c' }),
    // A holding not in the list (deleted) brings nothing to anyone.
    out('2024-06-01', 777, { investmentId: 'inv_gone' }),
  ];

  it('splits one read by holding, each holding with its own answer', () => {
    const byHolding = flowsByHolding(holdings, rows, TODAY);
    expect([...byHolding.keys()]).toEqual(['inv_a', 'inv_b', 'inv_c']);
    expect(byHolding.get('inv_a')).toEqual({
      ok: true,
      flows: [
        { date: '2024-04-01', amountMinor: -1000000 },
        { date: '2024-10-01', amountMinor: -1000000 },
        { date: TODAY, amountMinor: 2200000 },
      ],
    });
    expect(byHolding.get('inv_c')).toEqual({ ok: false, reason: NO_VALUE });
  });

  it('puts every known holding together, one flow a day, and nothing of the others', () => {
    const all = portfolioFlows(flowsByHolding(holdings, rows, TODAY).values());
    expect(all).toEqual({
      ok: true,
      flows: [
        { date: '2024-04-01', amountMinor: -1000000 },
        { date: '2024-10-01', amountMinor: -1000000 },
        { date: TODAY, amountMinor: 2700000 },
        { date: '2024-05-01', amountMinor: -400000 },
      ],
    });
    // A day whose flows cancel out leaves nothing to send.
    const cancelled = portfolioFlows([
      {
        ok: true,
        flows: [
          { date: '2024-01-01', amountMinor: -5 },
          { date: '2025-01-01', amountMinor: 9 },
        ],
      },
      { ok: true, flows: [{ date: '2024-01-01', amountMinor: 5 }] },
    ]);
    expect(cancelled).toEqual({ ok: true, flows: [{ date: '2025-01-01', amountMinor: 9 }] });
    expect(portfolioFlows([{ ok: false, reason: NO_VALUE }])).toEqual({
      ok: false,
      reason: NO_KNOWN_HOLDING,
    });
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

describe('ratesOf', () => {
  it('asks once for the sets with flows and puts each answer back in its place', async () => {
    const asked: unknown[] = [];
    const a = [{ date: '2024-01-01', amountMinor: -1 }];
    const b = [{ date: '2024-02-01', amountMinor: -2 }];
    const solveEach = (sets: ReadonlyArray<readonly unknown[]>) => {
      asked.push(sets);
      return Promise.resolve([
        { ok: true as const, ratePct: 1 },
        { ok: false as const, reason: 'XIRR needs at least two cash flows' },
      ]);
    };
    const answers = await ratesOf(
      [
        { ok: false, reason: NO_VALUE },
        { ok: true, flows: a },
        { ok: false, reason: NO_CONTRIBUTIONS },
        { ok: true, flows: b },
      ],
      solveEach,
    );
    expect(asked).toEqual([[a, b]]);
    expect(answers).toEqual([
      { ok: false, reason: NO_VALUE },
      { ok: true, ratePct: 1 },
      { ok: false, reason: NO_CONTRIBUTIONS },
      { ok: false, reason: 'XIRR needs at least two cash flows' },
    ]);
  });
});
