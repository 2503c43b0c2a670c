// What the screenshot tools share: where they write, the window's sizes, and a server of their own
// with pages on the showroom's demonstration data, as seen on 15 May 2026.
import type { Browser, Page } from '@playwright/test';
import { makeDataDir, removeDataDir, setUpPortable, startServer, type Server } from '../harness';

export const outDir = process.env.SCREENSHOT_DIR ?? 'test-results/screenshots';

/** The window's initial and minimum sizes. */
export const WINDOW_SIZES = [
  { width: 1280, height: 800 },
  { width: 1024, height: 640 },
] as const;

/** Runs `use` with a server set up in portable mode on a data folder removed afterwards. */
export async function withPortableServer(use: (server: Server) => Promise<void>): Promise<void> {
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    await setUpPortable(server);
    await use(server);
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
}

/** A page of `size` on the showroom's day, its demonstration data just reset and seeded. */
export async function seededPage(
  browser: Browser,
  server: Server,
  size: { width: number; height: number },
): Promise<Page> {
  const page = await browser.newPage({ viewport: size });
  await page.clock.setFixedTime(new Date(2026, 4, 15, 10));
  await page.goto(server.url.replace('/#', '/dev/tokens#'));
  await page.getByRole('button', { name: 'Reset & seed' }).click();
  await page.getByText(/reset \+ seeded/).waitFor();
  return page;
}
