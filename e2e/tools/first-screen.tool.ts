// Time from navigation to the first screen with an unlocked store: the page is loaded afresh
// (new context, empty cache) and the clock stops when the overview's title is on screen.
// Prints the median of RUNS loads (default 15).
import { test } from '@playwright/test';
import { makeDataDir, removeDataDir, setUpPortable, startServer } from '../harness';

test('first screen', async ({ browser }) => {
  test.setTimeout(600_000);
  const runs = Number(process.env.RUNS ?? 15);
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    await setUpPortable(server);
    const times: number[] = [];
    for (let i = 0; i < runs; i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(server.url.replace('/#', '/overview#'));
      // Polled every frame inside the page, so the time is the page's own (from navigation start).
      const handle = await page.waitForFunction(
        () => (document.querySelector('main.screen h1') ? performance.now() : 0),
        null,
        { polling: 'raf' },
      );
      times.push(Number(await handle.jsonValue()));
      await context.close();
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)] ?? NaN;
    console.log(
      `first screen: median ${median.toFixed(0)} ms, min ${times[0]?.toFixed(0)} ms, max ${times.at(-1)?.toFixed(0)} ms over ${runs} loads`,
    );
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
});
