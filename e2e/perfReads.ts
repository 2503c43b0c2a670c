// What the measured runs share: the median, the timing of single reads with their plans, and a
// clock in the page started by the user's click.
import type { Page } from '@playwright/test';

export const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? NaN;

type Select = <T>(text: string, params?: unknown[]) => Promise<T[]>;

/** Prints each read's median of five runs and its query plan. */
export async function timeReads(select: Select, reads: Array<[string, string, unknown[]]>): Promise<void> {
  for (const [label, text, params] of reads) {
    const plan = await select<{ detail: string }>(`EXPLAIN QUERY PLAN ${text}`, params);
    const times: number[] = [];
    for (let i = 0; i < 5; i++) {
      const started = performance.now();
      await select(text, params);
      times.push(performance.now() - started);
    }
    console.log(
      `  read ${label}: median ${median(times).toFixed(1)} ms; plan: ${plan.map((p) => p.detail).join(' | ')}`,
    );
  }
}

/**
 * Starts a clock in the page at the next click (capture phase): the driver's own checks before
 * it clicks and its round trips afterwards are no part of what a user waits for.
 */
export async function armClock(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { perfStart?: number };
    w.perfStart = undefined;
    window.addEventListener('click', () => (w.perfStart = performance.now()), { capture: true, once: true });
  });
}
