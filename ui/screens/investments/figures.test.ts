import { describe, expect, it } from 'vitest';
import {
  allocationSlices,
  detailFigures,
  entriesText,
  holdingFigures,
  signedMoney,
  signedPct,
  summarize,
  valueField,
  xirrText,
} from './figures';

const TAU = 2 * Math.PI;

describe('holdingFigures', () => {
  it.each([
    [
      'no linked rows: no gain, no percent',
      90000,
      undefined,
      { count: 0, investedMinor: 0, gainMinor: null, gainPct: null },
    ],
    [
      'a gain',
      120000,
      { investedMinor: 100000, contributionCount: 2 },
      { count: 2, investedMinor: 100000, gainMinor: 20000, gainPct: 20 },
    ],
    [
      'a loss',
      75000,
      { investedMinor: 100000, contributionCount: 1 },
      { count: 1, investedMinor: 100000, gainMinor: -25000, gainPct: -25 },
    ],
    // Withdrawals above contributions: a gain, but a percent of a negative base means nothing.
    [
      'withdrawn more than put in',
      50000,
      { investedMinor: -20000, contributionCount: 2 },
      { count: 2, investedMinor: -20000, gainMinor: 70000, gainPct: null },
    ],
    [
      'rows that net to zero',
      0,
      { investedMinor: 0, contributionCount: 2 },
      { count: 2, investedMinor: 0, gainMinor: 0, gainPct: null },
    ],
  ])('%s', (_name, value, invested, expected) => {
    expect(holdingFigures(value, invested)).toEqual(expected);
  });
});

describe('detailFigures', () => {
  it('adds contributions, takes withdrawals and counts every linked row', () => {
    const rows = [
      { type: 'investment_out' as const, amountMinor: 500000 },
      { type: 'investment_in' as const, amountMinor: 100000 },
      { type: 'expense' as const, amountMinor: 999 },
    ];
    expect(detailFigures(600000, rows)).toEqual({
      investedMinor: 400000,
      entries: 3,
      gainMinor: 200000,
      gainPct: 50,
    });
  });

  it('has no gain without rows', () => {
    expect(detailFigures(600000, [])).toEqual({
      investedMinor: 0,
      entries: 0,
      gainMinor: null,
      gainPct: null,
    });
  });
});

describe('summarize', () => {
  const invested = new Map([
    ['a', { investedMinor: 100000, contributionCount: 1 }],
    ['b', { investedMinor: -5000, contributionCount: 2 }],
    ['c', { investedMinor: 200000, contributionCount: 4 }],
  ]);

  it('counts only known holdings (invested above 0) towards invested and gain', () => {
    const holdings = [
      { id: 'a', currentValueMinor: 150000 },
      { id: 'b', currentValueMinor: 70000 },
      { id: 'c', currentValueMinor: 190000 },
      { id: 'd', currentValueMinor: 30000 },
    ];
    expect(summarize(holdings, invested)).toEqual({
      total: 4,
      known: 2,
      currentTotalMinor: 440000,
      investedMinor: 300000,
      gainMinor: 40000,
      gainPct: (40000 / 300000) * 100,
      partial: true,
    });
  });

  it.each([
    [
      'none known',
      [{ id: 'd', currentValueMinor: 10 }],
      { known: 0, gainMinor: 0, gainPct: null, partial: false },
    ],
    [
      'all known',
      [{ id: 'a', currentValueMinor: 100000 }],
      { known: 1, gainMinor: 0, gainPct: 0, partial: false },
    ],
    [
      'only a holding that withdrew more',
      [{ id: 'b', currentValueMinor: 5 }],
      { known: 0, gainMinor: 0, gainPct: null, partial: false },
    ],
  ])('%s', (_name, holdings, expected) => {
    expect(summarize(holdings, invested)).toMatchObject(expected);
  });
});

describe('allocationSlices', () => {
  const h = (id: string, currentValueMinor: number) => ({ id, kind: 'gold', name: id, currentValueMinor });

  it('runs clockwise from twelve o’clock in list order, one slice per positive share', () => {
    const slices = allocationSlices([h('a', 300), h('zero', 0), h('b', 100)]);
    expect(slices.map((s) => [s.id, s.share, s.startAngle, s.endAngle])).toEqual([
      ['a', 0.75, 0, 0.75 * TAU],
      ['b', 0.25, 0.75 * TAU, TAU],
    ]);
  });

  it.each([
    ['every value 0', [h('a', 0), h('b', 0)]],
    ['no holdings', []],
  ])('draws nothing over the background ring with %s', (_name, holdings) => {
    expect(allocationSlices(holdings)).toEqual([]);
  });

  it('gives one holding the whole ring', () => {
    expect(allocationSlices([h('a', 5)])).toMatchObject([{ startAngle: 0, endAngle: TAU }]);
  });
});

describe('texts', () => {
  it.each([
    [0, '+₹0'],
    [123456789, '+₹12,34,568'],
    [-450000, '−₹4,500'],
  ])('signedMoney(%d) is %s', (minor, text) => {
    expect(signedMoney(minor)).toBe(text);
  });

  it.each([
    [0, '+0.0 %'],
    [12.345, '+12.3 %'],
    [-3, '−3.0 %'],
  ])('signedPct(%d) is %s', (pct, text) => {
    expect(signedPct(pct)).toBe(text);
  });

  it.each([
    [13.54, '13.5 %'],
    [0, '0.0 %'],
    [-0.04, '0.0 %'],
    [-12.36, '−12.4 %'],
    [9999.99, '10000.0 %'],
  ])('xirrText(%d) is %s', (pct, text) => {
    expect(xirrText(pct)).toBe(text);
  });

  it.each([
    [0, '0 entries'],
    [1, '1 entry'],
    [2, '2 entries'],
  ])('entriesText(%d) is %s', (n, text) => {
    expect(entriesText(n)).toBe(text);
  });

  it.each([
    [12345678, '123456.78'],
    [12345600, '123456'],
    [123456, '1234.56'],
    [123450, '1234.50'],
    [5, '0.05'],
    [0, '0'],
  ])('valueField(%d) is %s: whole rupees, the paise kept when there are any', (minor, text) => {
    expect(valueField(minor)).toBe(text);
  });
});
