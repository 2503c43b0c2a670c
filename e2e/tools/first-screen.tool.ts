// Time from navigation to the first screen with an unlocked store, against a floor: a trivial
// page (one small module script, two fetches, then an h1) served from this process. Each load
// is afresh (new context, empty cache), the two pages taken in turn so both meet the same load
// on the machine; the clock stops when the overview's title, or the floor's h1, is on screen.
// Prints both medians of RUNS loads each (default 12) and their ratio.
//   VARNEL_WEB=build/varnel-web npx playwright test --config e2e/tools/tools.config.ts first-screen
// With TRACE=dir, one more load of each is traced into dir (open in chrome://tracing or Perfetto).
// With SPLIT=1 it also prints where Varnel's time goes, from the page's own resource timings
// (medians): the page and its entry script arrived, the entry run (from its arrival to the
// status call it makes), the status round trip, and the drawing after it.
// With AGAINST=path/to/another/varnel-web, that build's first screen is timed too, its loads
// taken in turn with the others: on a busy machine only such a side-by-side comparison holds.
// A second floor is timed in the same turns: the same page drawn by React DOM, built by Vite as
// the app is. It is what the page's library costs before any of Varnel's own code runs.
import { createServer, type Server as HttpServer } from 'node:http';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test, type Browser, type Page } from '@playwright/test';
import { build } from 'vite';
import { makeDataDir, removeDataDir, setUpPortable, startServer } from '../harness';

// The floors' pages and answers (tools/bench/floor), shared with the desktop tool.
const FLOOR_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 'bench', 'floor');
const floorFile = (name: string) => readFileSync(join(FLOOR_DIR, name), 'utf8');

/** The React floor's files (path → type and text), built for production the way the app is. */
async function buildReactFloor(): Promise<Record<string, [string, string]>> {
  const result = await build({
    root: join(FLOOR_DIR, 'react'),
    base: '/react/',
    logLevel: 'silent',
    configFile: false,
    build: { write: false, target: 'es2022', modulePreload: { polyfill: false } },
  });
  const outputs = (Array.isArray(result) ? result : [result]).flatMap((r) => ('output' in r ? r.output : []));
  const files: Record<string, [string, string]> = {};
  for (const file of outputs) {
    const text = file.type === 'chunk' ? file.code : String(file.source);
    const type = file.fileName.endsWith('.html') ? 'text/html' : 'text/javascript';
    files[file.fileName === 'index.html' ? '/react/' : `/react/${file.fileName}`] = [type, text];
  }
  return files;
}

/** The floors' server: the two pages, their scripts, and two small JSON answers. */
async function startFloor(): Promise<{ url: string; reactUrl: string; close(): Promise<void> }> {
  const answers: Record<string, [string, string]> = {
    '/': ['text/html', floorFile('index.html')],
    '/main.js': ['text/javascript', floorFile('main.js')],
    '/status': ['application/json', floorFile('status.json')],
    '/select': ['application/json', floorFile('select.json')],
    ...(await buildReactFloor()),
  };
  const server: HttpServer = createServer((req, res) => {
    const answer = answers[new URL(req.url ?? '/', 'http://x').pathname];
    if (!answer) return void res.writeHead(404).end();
    res.writeHead(200, { 'Content-Type': answer[0], 'Cache-Control': 'no-store' }).end(answer[1]);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('the floor server has no port');
  return {
    url: `http://127.0.0.1:${address.port}/`,
    reactUrl: `http://127.0.0.1:${address.port}/react/`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

/** Milliseconds from navigation start until `selector` is in the page, polled every frame. */
async function timeToSight(page: Page, url: string, selector: string): Promise<number> {
  await page.goto(url);
  const handle = await page.waitForFunction(
    (s) => (document.querySelector(s) ? performance.now() : 0),
    selector,
    { polling: 'raf' },
  );
  return Number(await handle.jsonValue());
}

type Split = Record<string, number>;

/** Milestones of one load, in ms from navigation start, read from the page's timings. */
async function readSplit(page: Page, seen: number): Promise<Split> {
  const marks = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming;
    const resources = performance.getEntriesByType('resource') as PerformanceResourceTiming[];
    const entry = document.querySelector<HTMLScriptElement>('script[type="module"][src]')?.src;
    const script = resources.find((r) => r.name === entry);
    const status = resources.find((r) => r.name.endsWith('/ipc/db_status'));
    const scripts = resources.filter((r) => r.initiatorType !== 'fetch' && r.name.endsWith('.js'));
    return {
      'page arrived': nav.responseEnd,
      'entry script arrived': script?.responseEnd ?? NaN,
      'last script arrived': Math.max(...scripts.map((r) => r.responseEnd)),
      'status asked': status?.startTime ?? NaN,
      'status answered': status?.responseEnd ?? NaN,
      'scripts (bytes on the wire)': scripts.reduce((n, r) => n + r.transferSize, 0),
    };
  });
  return { ...marks, 'title seen': seen };
}

async function freshLoad(
  browser: Browser,
  url: string,
  selector: string,
  trace?: string,
  split?: Split[],
): Promise<number> {
  const context = await browser.newContext();
  const page = await context.newPage();
  if (trace) await browser.startTracing(page, { path: trace, screenshots: true });
  try {
    const seen = await timeToSight(page, url, selector);
    if (split) split.push(await readSplit(page, seen));
    return seen;
  } finally {
    if (trace) await browser.stopTracing();
    await context.close();
  }
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? NaN;
const spread = (xs: number[]) =>
  `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)})`;

test('first screen against a trivial page', async ({ browser }) => {
  test.setTimeout(600_000);
  const runs = Number(process.env.RUNS ?? 12);
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  const floor = await startFloor();
  const against = process.env.AGAINST;
  const otherDir = against ? makeDataDir() : undefined;
  let other: Awaited<ReturnType<typeof startServer>> | undefined;
  try {
    await setUpPortable(server);
    if (against && otherDir) {
      const own = process.env.VARNEL_WEB;
      process.env.VARNEL_WEB = against;
      try {
        other = await startServer(otherDir);
      } finally {
        process.env.VARNEL_WEB = own;
      }
      await setUpPortable(other);
    }
    const varnelUrl = server.url.replace('/#', '/overview#');
    const otherUrl = other?.url.replace('/#', '/overview#');
    const VARNEL_TITLE = 'main.screen h1';
    // One load of each first, not counted: the server's and the browser's first-time costs.
    await freshLoad(browser, varnelUrl, VARNEL_TITLE);
    if (otherUrl) await freshLoad(browser, otherUrl, VARNEL_TITLE);
    await freshLoad(browser, floor.url, 'h1');
    await freshLoad(browser, floor.reactUrl, 'h1');
    const varnel: number[] = [];
    const compared: number[] = [];
    const trivial: number[] = [];
    const reactFloor: number[] = [];
    const splits: Split[] | undefined = process.env.SPLIT ? [] : undefined;
    const otherSplits: Split[] | undefined = process.env.SPLIT ? [] : undefined;
    for (let i = 0; i < runs; i++) {
      // The two builds swap places every round: the load that goes second in a pair is not
      // the one that always meets the machine as the first left it.
      const loads = [
        async () => varnel.push(await freshLoad(browser, varnelUrl, VARNEL_TITLE, undefined, splits)),
        async () => {
          if (otherUrl)
            compared.push(await freshLoad(browser, otherUrl, VARNEL_TITLE, undefined, otherSplits));
        },
      ];
      if (i % 2 === 1) loads.reverse();
      for (const load of loads) await load();
      trivial.push(await freshLoad(browser, floor.url, 'h1'));
      reactFloor.push(await freshLoad(browser, floor.reactUrl, 'h1'));
    }
    const ratios = (name: string, times: number[]) =>
      console.log(
        `ratio (${name} / trivial, medians): ${(median(times) / median(trivial)).toFixed(2)}; ` +
          `(${name} / React floor): ${(median(times) / median(reactFloor)).toFixed(2)}`,
      );
    console.log(`trivial page: ${spread(trivial)} over ${runs} loads`);
    console.log(`the same page drawn by React DOM: ${spread(reactFloor)} over ${runs} loads`);
    console.log(
      `ratio (React floor / trivial, medians): ${(median(reactFloor) / median(trivial)).toFixed(2)}`,
    );
    console.log(`Varnel first screen: ${spread(varnel)} over ${runs} loads`);
    ratios('Varnel', varnel);
    if (compared.length) {
      console.log(`${against} first screen: ${spread(compared)} over ${runs} loads`);
      ratios(against ?? '', compared);
    }
    const printSplit = (name: string, list?: Split[]) => {
      if (!list?.length) return;
      console.log(`${name}, where the time goes (medians of each milestone):`);
      for (const key of Object.keys(list[0] ?? {}))
        console.log(`  ${key}: ${median(list.map((s) => s[key] ?? NaN)).toFixed(0)}`);
    };
    printSplit('Varnel', splits);
    printSplit(against ?? '', otherSplits);
    const traceDir = process.env.TRACE;
    if (traceDir) {
      mkdirSync(traceDir, { recursive: true });
      await freshLoad(browser, varnelUrl, VARNEL_TITLE, join(traceDir, 'varnel.json'));
      await freshLoad(browser, floor.url, 'h1', join(traceDir, 'trivial.json'));
      console.log(`traces written to ${traceDir}`);
    }
  } finally {
    await floor.close();
    await server.stop();
    await other?.stop();
    removeDataDir(dataDir);
    if (otherDir) removeDataDir(otherDir);
  }
});
