import { describe, expect, it } from 'vitest';
import { barsGeometry, CHART_HEIGHT, CHART_MARGIN, lineGeometry, monthAxisLabel } from './charts';

const BOTTOM = CHART_HEIGHT - CHART_MARGIN.top - CHART_MARGIN.bottom;

describe('month bars', () => {
  it('draws each bar from the axis up to its amount, the largest reaching a tidy top tick', () => {
    const g = barsGeometry(
      [
        { key: '2025-04', values: { income: 10000000, expense: 4000000 } },
        { key: '2025-05', values: { income: 0, expense: -500 } },
      ],
      ['income', 'expense'] as const,
      400,
    );
    expect(g.ticks.map((t) => t.label)).toEqual(['0', '20k', '40k', '60k', '80k', '1.0 L']);
    const [april, may] = g.groups;
    expect(april?.label).toBe('Apr 25');
    expect(april?.bars[0]).toMatchObject({ series: 'income', y: 0, height: BOTTOM });
    expect(april?.bars[1]?.height).toBeCloseTo(BOTTOM * 0.4);
    // Nothing, and a negative sum, draw no height.
    expect(may?.bars.map((b) => b.height)).toEqual([0, 0]);
    expect(april!.bars[1]!.x).toBeGreaterThan(april!.bars[0]!.x);
    expect(may!.centre).toBeGreaterThan(april!.centre);
  });
});

describe('net worth line', () => {
  it('spans 0 and every value, marking zero only when a value is below it', () => {
    const up = lineGeometry(
      [
        { key: '2025-03-31', value: 100000 },
        { key: '2025-04-30', value: 300000 },
      ],
      300,
    );
    expect(up.zeroY).toBeNull();
    expect(up.points[1]?.y).toBe(0);
    expect(up.path).toMatch(/^M[\d.]+,[\d.]+L[\d.]+,0$/);
    const down = lineGeometry(
      [
        { key: '2025-03-31', value: -200000 },
        { key: '2025-04-30', value: 200000 },
      ],
      300,
    );
    expect(down.zeroY).toBeCloseTo(BOTTOM / 2);
    expect(down.ticks[0]?.label).toBe('−2k');
  });

  it.each([
    ['2025-04', 'Apr 25'],
    ['2024-02-29', 'Feb 24'],
    ['later', 'later'],
  ])('labels %s as %s', (key, label) => {
    expect(monthAxisLabel(key)).toBe(label);
  });
});
