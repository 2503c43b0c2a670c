// Screenshots of the lock screen, the shell, the account menu, the settings hub and the
// showroom at the window's initial (1280 × 800) and minimum (1024 × 640) sizes, written to
// SCREENSHOT_DIR (default test-results/screenshots) for a person to look at.
import { test } from '@playwright/test';
import { makeDataDir, removeDataDir, setUpPortable, startServer } from '../harness';

const outDir = process.env.SCREENSHOT_DIR ?? 'test-results/screenshots';
const sizes = [
  { width: 1280, height: 800 },
  { width: 1024, height: 640 },
];

test('screenshots', async ({ browser }) => {
  test.setTimeout(300_000);
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    for (const size of sizes) {
      const page = await browser.newPage({ viewport: size });
      await page.goto(server.url);
      await page.getByRole('heading', { name: 'Set a master passphrase' }).waitFor();
      await page.screenshot({ path: `${outDir}/lock-setup-${size.width}.png` });
      await page.getByLabel('Master passphrase', { exact: true }).fill('short');
      await page.getByRole('button', { name: 'Create and open' }).click();
      await page.getByRole('alert').waitFor();
      await page.screenshot({ path: `${outDir}/lock-error-${size.width}.png` });
      await page.close();
    }
    await setUpPortable(server);
    for (const size of sizes) {
      const page = await browser.newPage({ viewport: size });
      await page.goto(server.url.replace('/#', '/dev/tokens#'));
      await page.getByRole('button', { name: 'Reset & seed' }).click();
      await page.getByText(/reset \+ seeded/).waitFor();
      if (size.width === 1280)
        await page.screenshot({ path: `${outDir}/showroom-${size.width}.png`, fullPage: true });
      await page.getByRole('link', { name: 'Overview', exact: true }).click();
      await page.getByRole('heading', { level: 1, name: /\d{4}$/ }).waitFor();
      await page.getByRole('combobox', { name: 'Active book' }).waitFor();
      await page.screenshot({ path: `${outDir}/shell-${size.width}.png` });
      await page.getByRole('button', { name: 'Account menu' }).click();
      await page.screenshot({ path: `${outDir}/menu-${size.width}.png` });
      await page.getByRole('menuitem', { name: 'Settings' }).click();
      await page.getByRole('heading', { name: 'Portable · This computer' }).waitFor();
      await page.screenshot({ path: `${outDir}/settings-${size.width}.png` });
      await page.goto(`${server.origin}/settings/books`);
      await page.getByRole('link', { name: '‹ Settings' }).waitFor();
      await page.screenshot({ path: `${outDir}/books-${size.width}.png` });
      await page.close();
    }
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
});
