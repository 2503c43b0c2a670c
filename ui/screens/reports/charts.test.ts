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

// The desktop window's engine takes far fewer arguments in one call than Node does; a limit of
// 100 stands in for it, so a spread of every value into Math.max fails here as it would there.
function underArgumentLimit<T>(run: () => T): T {
  const { max, min } = Math;
  const limited =
    (f: (...values: number[]) => number) =>
    (...values: number[]) => {
      if (values.length > 100) throw new RangeError('Maximum call stack size exceeded');
      return f(...values);
    };
  Math.max = limited(max);
  Math.min = limited(min);
  try {
    return run();
  } finally {
    Math.max = max;
    Math.min = min;
  }
}

describe('charts of more points than one call takes arguments', () => {
  const many = 2_000;
  it('finds the tallest bar', () => {
    const rows = Array.from({ length: many }, (_, i) => ({ key: `k${i}`, values: { a: i * 100, b: -i } }));
    const g = underArgumentLimit(() => barsGeometry(rows, ['a', 'b'] as const, 400));
    expect(g.ticks.at(-1)!.value).toBe(2000);
  });

  it('spans the lowest and the highest point', () => {
    const points = Array.from({ length: many }, (_, i) => ({ key: `k${i}`, value: (i - 1000) * 100 }));
    const g = underArgumentLimit(() => lineGeometry(points, 400));
    expect(g.ticks[0]!.value).toBe(-1000);
    expect(g.ticks.at(-1)!.value).toBe(1000);
    expect(g.zeroY).toBeCloseTo(BOTTOM / 2);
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
