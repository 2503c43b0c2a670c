import { describe, expect, it } from 'vitest';
import { balanceAxis, periodTicks } from './BalanceChart';

describe('periodTicks', () => {
  it.each([
    [1, 2],
    [3, 4],
    [12, 6],
    [360, 6],
    [37, 6],
  ])('n = %i keeps at most min(6, n + 1) whole periods within 0…n', (n, most) => {
    const ticks = periodTicks(n, Math.min(6, n + 1));
    expect(ticks.length).toBeLessThanOrEqual(most);
    expect(ticks.length).toBeGreaterThanOrEqual(2);
    expect(ticks.every((t) => Number.isInteger(t) && t >= 0 && t <= n)).toBe(true);
  });

  it('labels every period of a tiny schedule', () => {
    expect(periodTicks(2, 3)).toEqual([0, 1, 2]);
  });
});

describe('balanceAxis', () => {
  it.each([
    [10_000, 10_000],
    [4_800_000, 5_000_000],
    [0, 1],
    [0.4, 1],
  ])('a start of %d tops out at %d with four lines', (start, top) => {
    const axis = balanceAxis(start);
    expect(axis.top).toBe(top);
    expect(axis.ticks).toHaveLength(4);
    expect(axis.ticks[3]).toBe(top);
    expect(axis.top).toBeGreaterThanOrEqual(start);
  });
});
