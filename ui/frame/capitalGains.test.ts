import { describe, expect, it } from 'vitest';

import {
  addMonths,
  checkSale,
  computeGains,
  financialYear,
  gainsByYear,
  gainsCsvRows,
  DEFAULT_GAIN_THRESHOLDS,
  gainClassOf,
  readUnits,
  saleTerms,
  share,
  termOf,
  unitsHeld,
  unitsText,
  type UnitMove,
} from './capitalGains';

const R = 100; // paise in a rupee
const U = 10000; // ten-thousandths in a unit

function buy(txnId: string, date: string, rupees: number, units: number | null): UnitMove {
  return {
    txnId,
    date,
    type: 'investment_out',
    amountMinor: rupees * R,
    unitsE4: units === null ? null : units * U,
  };
}
function sell(txnId: string, date: string, rupees: number, units: number | null): UnitMove {
  return {
    txnId,
    date,
    type: 'investment_in',
    amountMinor: rupees * R,
    unitsE4: units === null ? null : units * U,
  };
}

describe('the worked example of an index fund', () => {
  const moves = [
    buy('a', '2024-04-01', 10000, 100),
    buy('b', '2024-10-01', 12000, 100),
    sell('s', '2025-06-15', 19500, 150),
  ];
  const gains = computeGains(moves, 12);

  it('uses the April lot whole (long term) and half the October lot (short term) in FY 2025-26', () => {
    expect(gains.refused).toEqual([]);
    expect(gains.sales).toHaveLength(1);
    const sale = gains.sales[0]!;
    expect(sale.fy).toBe('2025-26');
    expect(
      sale.lots.map((l) => [l.lotDate, l.unitsE4 / U, l.costMinor / R, l.gainMinor / R, l.term]),
    ).toEqual([
      ['2024-04-01', 100, 10000, 3000, 'long'],
      ['2024-10-01', 50, 6000, 500, 'short'],
    ]);
    expect(saleTerms(sale)).toEqual({ longMinor: 3000 * R, shortMinor: 500 * R });
    expect([sale.proceedsMinor, sale.costMinor, sale.gainMinor]).toEqual([19500 * R, 16000 * R, 3500 * R]);
  });

  it('leaves 50 units costing ₹6,000, ₹120.00 a unit', () => {
    expect(unitsHeld(gains.lots)).toEqual({
      unitsE4: 50 * U,
      costMinor: 6000 * R,
      averageCostMinor: 120 * R,
    });
  });

  it('refuses selling 60 more units', () => {
    expect(checkSale(moves, '2025-07-01', 60 * U)).toBe('only 50 units are held on that date');
    expect(checkSale(moves, '2025-07-01', 50 * U)).toBeNull();
    const more = computeGains([...moves, sell('t', '2025-07-01', 7000, 60)], 12);
    expect(more.refused.map((r) => r.message)).toEqual(['only 50 units are held on that date']);
    expect(more.sales).toHaveLength(1);
    expect(unitsHeld(more.lots).unitsE4).toBe(50 * U);
  });
});

describe('first in, first out', () => {
  it.each<[string, UnitMove[], number | null, Array<[string, number, number, string]>, number]>([
    [
      'a lot used in parts over two sales keeps its whole cost between them',
      [buy('a', '2024-01-10', 1000, 3), sell('s1', '2024-02-01', 400, 1), sell('s2', '2024-03-01', 900, 2)],
      12,
      [
        ['2024-01-10', 1, 333.33, 'short'],
        ['2024-01-10', 2, 666.67, 'short'],
      ],
      0,
    ],
    [
      'two lots of the same day are used in the order given',
      [buy('a', '2024-05-05', 100, 1), buy('b', '2024-05-05', 300, 1), sell('s', '2024-06-01', 500, 1)],
      12,
      [['2024-05-05', 1, 100, 'short']],
      1,
    ],
    [
      'units bought and sold the same day',
      [sell('s', '2024-05-05', 150, 1), buy('a', '2024-05-05', 100, 1)],
      12,
      [['2024-05-05', 1, 100, 'short']],
      0,
    ],
    [
      'a sale on the anniversary is short term, the day after long term',
      [buy('a', '2023-06-15', 100, 2), sell('s1', '2024-06-15', 60, 1), sell('s2', '2024-06-16', 70, 1)],
      12,
      [
        ['2023-06-15', 1, 50, 'short'],
        ['2023-06-15', 1, 50, 'long'],
      ],
      0,
    ],
    [
      'debt is short term however long it is held',
      [buy('a', '2015-01-01', 100, 1), sell('s', '2025-01-01', 200, 1)],
      null,
      [['2015-01-01', 1, 100, 'short']],
      0,
    ],
  ])('%s', (_name, moves, threshold, expected, unitsLeft) => {
    const gains = computeGains(moves, threshold);
    expect(gains.refused).toEqual([]);
    expect(
      gains.sales.flatMap((s) => s.lots.map((l) => [l.lotDate, l.unitsE4 / U, l.costMinor / R, l.term])),
    ).toEqual(expected);
    expect(unitsHeld(gains.lots).unitsE4).toBe(unitsLeft * U);
  });

  it('refuses a sale before any purchase and uses nothing for it', () => {
    const gains = computeGains([sell('s', '2024-01-01', 100, 1), buy('a', '2024-01-02', 50, 1)], 12);
    expect(gains.sales).toEqual([]);
    expect(gains.refused.map((r) => r.message)).toEqual(['only 0 units are held on that date']);
    expect(unitsHeld(gains.lots).unitsE4).toBe(U);
    expect(checkSale([buy('a', '2024-01-02', 50, 1)], '2024-01-01', 1)).toBe(
      'only 0 units are held on that date',
    );
  });

  it('works in fractions to 4 decimals exactly', () => {
    const moves: UnitMove[] = [
      {
        txnId: 'a',
        date: '2024-04-01',
        type: 'investment_out',
        amountMinor: 1000000,
        unitsE4: readUnits('12.3457')!,
      },
      {
        txnId: 's',
        date: '2024-05-01',
        type: 'investment_in',
        amountMinor: 1,
        unitsE4: readUnits('0.0001')!,
      },
    ];
    const gains = computeGains(moves, 12);
    // 1 / 123457 of ₹10,000 is 8.1 paise: 8.
    expect(gains.sales[0]!.costMinor).toBe(8);
    expect(gains.sales[0]!.gainMinor).toBe(-7);
    expect(unitsText(unitsHeld(gains.lots).unitsE4)).toBe('12.3456');
    expect(unitsHeld(gains.lots).costMinor).toBe(1000000 - 8);
    expect(checkSale(moves, '2024-06-01', readUnits('12.3457')!)).toBe(
      'only 12.3456 units are held on that date',
    );
  });

  it('lists a withdrawal without units apart, using nothing, and counts contributions without units', () => {
    const gains = computeGains(
      [buy('a', '2024-04-01', 100, 1), buy('b', '2024-04-02', 100, null), sell('s', '2024-05-01', 300, null)],
      12,
    );
    expect(gains.sales).toEqual([]);
    expect(gains.unrecorded).toEqual([
      { txnId: 's', date: '2024-05-01', fy: '2024-25', proceedsMinor: 30000 },
    ]);
    expect(gains.contributionsWithoutUnits).toBe(1);
    expect(unitsHeld(gains.lots).unitsE4).toBe(U);
  });

  it('shares out exactly, for amounts beyond what doubles multiply exactly', () => {
    expect(share(9007199254740991, 1, 3)).toBe(3002399751580330);
    expect(share(5, 1, 2)).toBe(3);
    expect(share(-5, 1, 2)).toBe(-3);
  });
});

describe('dates and classes', () => {
  it.each([
    ['2025-03-31', '2024-25'],
    ['2025-04-01', '2025-26'],
    ['2026-01-15', '2025-26'],
    ['2099-12-31', '2099-00'],
  ])('%s falls in FY %s', (day, fy) => expect(financialYear(day)).toBe(fy));

  it.each([
    ['2024-02-29', 12, '2025-02-28'],
    ['2024-01-31', 1, '2024-02-29'],
    ['2024-10-01', 24, '2026-10-01'],
  ])('%s + %i months is %s', (day, months, expected) => expect(addMonths(day, months)).toBe(expected));

  it('a lot bought on 29 February is long term from 1 March a year on', () => {
    expect(termOf('2024-02-29', '2025-02-28', 12)).toBe('short');
    expect(termOf('2024-02-29', '2025-03-01', 12)).toBe('long');
  });

  it.each([
    ['equity_mf', 'equity'],
    ['index', 'equity'],
    ['fd', 'debt'],
    ['gold', 'gold_other'],
    ['crypto', 'crypto'],
  ])('%s is totalled as %s', (kind, cls) => expect(gainClassOf(kind)).toBe(cls));

  it.each<[string, number | null]>([
    ['150', 150 * U],
    ['1,000.5', 1000.5 * U],
    ['0.0001', 1],
    ['.5', 5000],
    ['0', null],
    ['1.00001', null],
    ['-1', null],
    ['abc', null],
    ['', null],
  ])('reads "%s" as units %s', (text, expected) => expect(readUnits(text)).toBe(expected));
});

describe('by financial year', () => {
  const holdings = [
    { id: 'idx', name: 'Index fund', kind: 'index' },
    { id: 'gold', name: 'Gold', kind: 'gold' },
    { id: 'btc', name: 'Coins', kind: 'crypto' },
  ];
  const on = (investmentId: string, m: UnitMove) => ({ ...m, investmentId });
  const moves = [
    on('idx', buy('a', '2024-04-01', 10000, 100)),
    on('idx', buy('b', '2024-10-01', 12000, 100)),
    on('idx', sell('s1', '2025-03-31', 1100, 10)),
    on('idx', sell('s2', '2025-06-15', 19500, 140)),
    on('idx', sell('s3', '2025-07-01', 100, null)),
    on('gold', buy('g', '2022-01-01', 5000, 1)),
    on('gold', sell('gs', '2025-04-01', 9000, 1)),
    on('btc', buy('c', '2025-05-01', 100, 1)),
    on('btc', sell('cs', '2025-05-02', 50, 2)),
  ];

  it('splits the sales at 1 April and totals each class by term, leaving out sales without units', () => {
    const years = gainsByYear(holdings, moves, DEFAULT_GAIN_THRESHOLDS);
    expect(years.map((y) => y.fy)).toEqual(['2025-26', '2024-25']);
    const [now, before] = years;
    expect(before!.sales.map((s) => [s.txnId, s.gainMinor / R])).toEqual([['s1', 100]]);
    expect(before!.totals).toEqual([{ gainClass: 'equity', shortMinor: 100 * R, longMinor: 0 }]);
    expect(now!.sales.map((s) => s.txnId)).toEqual(['gs', 's2']);
    // s2: 90 units of April 2024 held 14 months (long), 50 of October (short), ₹19,500 shared by units.
    expect(now!.totals).toEqual([
      { gainClass: 'equity', shortMinor: 96429, longMinor: 353571 },
      { gainClass: 'gold_other', shortMinor: 0, longMinor: 4000 * R },
    ]);
    expect(now!.unrecorded.map((u) => [u.txnId, u.holdingName])).toEqual([['s3', 'Index fund']]);
    expect(now!.refused.map((r) => [r.holdingName, r.message])).toEqual([
      ['Coins', 'only 1 units are held on that date'],
    ]);
  });

  it('exports one line per lot, and the sales without units marked so', () => {
    const [now] = gainsByYear(holdings, moves, DEFAULT_GAIN_THRESHOLDS);
    const { header, rows } = gainsCsvRows(now!);
    expect(header[0]).toBe('financial_year');
    expect(rows).toEqual([
      [
        '2025-26',
        '2025-04-01',
        'Gold',
        'Gold and other',
        '1',
        '9000.00',
        '5000.00',
        '4000.00',
        'long',
        '2022-01-01',
      ],
      [
        '2025-26',
        '2025-06-15',
        'Index fund',
        'Equity and index',
        '90',
        '12535.71',
        '9000.00',
        '3535.71',
        'long',
        '2024-04-01',
      ],
      [
        '2025-26',
        '2025-06-15',
        'Index fund',
        'Equity and index',
        '50',
        '6964.29',
        '6000.00',
        '964.29',
        'short',
        '2024-10-01',
      ],
      ['2025-26', '2025-07-01', 'Index fund', '', '', '100.00', '', '', 'units not recorded', ''],
    ]);
  });
});
