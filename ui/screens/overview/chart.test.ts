import { describe, expect, it } from 'vitest';
import { CHART_MARGIN, chartGeometry, monthAxisLabel } from './chart';
import { fillCashFlow, type CashFlowPoint } from './model';

describe('labels', () => {
  it.each([
    ['2026-04', 'Apr 26'],
    ['2025-12', 'Dec 25'],
    ['2025-13', '2025-13'],
    ['oops', 'oops'],
  ])('month %s reads %s', (key, text) => {
    expect(monthAxisLabel(key)).toBe(text);
  });
});

const year = (values: Partial<Record<string, Partial<CashFlowPoint>>> = {}) =>
  fillCashFlow(
    Object.entries(values).map(([yearMonth, v]) => ({
      yearMonth,
      incomeMinor: 0,
      expenseMinor: 0,
      investmentOutMinor: 0,
      ...v,
    })),
    { year: 2025, month: 4 },
    { year: 2026, month: 3 },
  );

describe('chartGeometry', () => {
  const width = 56 + 12 + 1000; // a plotting width of 1000

  it('puts each month at the centre of its band, with padding 0.1 between and around', () => {
    const g = chartGeometry(year(), width);
    expect(g.plot).toEqual({ left: 56, top: 12, width: 1000, height: 160 });
    // step = 1000 / (12 − 0.1 + 2 × 0.1), band = 0.9 step, first band starts one padding (0.1 step) in.
    const step = 1000 / 12.1;
    expect(g.months).toHaveLength(12);
    expect(g.months[0]?.x).toBeCloseTo(0.1 * step + 0.45 * step, 6);
    expect(g.months[11]?.x).toBeCloseTo(11 * step + 0.1 * step + 0.45 * step, 6);
    expect(g.months.map((m) => m.label).slice(0, 2)).toEqual(['Apr 25', 'May 25']);
    expect(g.months[11]?.label).toBe('Mar 26');
  });

  it('runs the axis from 0 to the largest value in rupees, extended to tidy ticks', () => {
    // ₹57,300 of spend is the largest: nice(4) makes the top 60,000, ticks every 20,000.
    const g = chartGeometry(year({ '2025-06': { expenseMinor: 5730000, incomeMinor: 4000000 } }), width);
    expect(g.ticks.map((t) => t.label)).toEqual(['0', '20k', '40k', '60k']);
    expect(g.ticks[0]?.y).toBe(160);
    expect(g.ticks.at(-1)?.y).toBe(0);
  });

  it.each([
    ['an empty year', year(), ['0', '0.2', '0.4', '0.6', '0.8', '1']],
    ['lakhs', year({ '2025-04': { incomeMinor: 35000000 } }), ['0', '1.0 L', '2.0 L', '3.0 L', '4.0 L']],
    [
      'crores',
      year({ '2025-04': { investmentOutMinor: 2500000000 } }),
      ['0', '50.0 L', '1.0 Cr', '1.5 Cr', '2.0 Cr', '2.5 Cr'],
    ],
  ])('tick labels for %s', (_name, points, labels) => {
    expect(chartGeometry(points, width).ticks.map((t) => t.label)).toEqual(labels);
  });

  it('draws three straight-segment lines through twelve points', () => {
    const g = chartGeometry(year({ '2025-04': { incomeMinor: 100000 } }), width);
    for (const d of [g.income, g.expense, g.invested]) {
      expect(d.startsWith('M')).toBe(true);
      expect(d.match(/L/g)).toHaveLength(11);
      expect(d).not.toMatch(/[CQ]/);
    }
    // ₹1,000 of income in the first month reaches the top of the axis; spend stays at 0.
    expect(g.income).toMatch(/^M[\d.]+,0L/);
    expect(g.expense).toMatch(/^M[\d.]+,160L/);
  });

  it('keeps a narrow card from going negative', () => {
    expect(chartGeometry(year(), CHART_MARGIN.left).plot.width).toBe(0);
  });
});
