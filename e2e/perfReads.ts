// What the measured runs share: the median, and the timing of single reads with their plans.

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
