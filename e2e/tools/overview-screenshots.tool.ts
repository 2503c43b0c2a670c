// Screenshots of the Overview on the showroom's demonstration data (seen on 15 May 2026), on an
// empty book and without an active book, at the window's initial (1280 × 800) and minimum
// (1024 × 640) sizes, written to SCREENSHOT_DIR (default test-results/screenshots).
import { test } from '@playwright/test';
import { createBookRow } from '../harness';
import { outDir, seededPage, WINDOW_SIZES, withPortableServer } from './showroom';

test('overview screenshots', async ({ browser }) => {
  test.setTimeout(300_000);
  await withPortableServer(async (server) => {
    for (const size of WINDOW_SIZES) {
      const page = await seededPage(browser, server, size);
      // Two people, so the lending tiles show too.
      await server.call('db_execute', {
        sql: `INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, status, created_at, updated_at)
              SELECT 'lend_' || direction, id, person, direction, amount, '2026-04-02', 'open', 1, 1
                FROM book, (SELECT 'Asha' AS person, 'receivable' AS direction, 1250000 AS amount
                            UNION ALL SELECT 'Ravi', 'payable', 480000)
               WHERE name = 'Personal'`,
        params: [],
      });
      await page.getByRole('link', { name: 'Overview', exact: true }).click();
      await page.getByRole('region', { name: 'Recent' }).waitFor();
      await page.screenshot({ path: `${outDir}/overview-seeded-${size.width}.png`, fullPage: true });
      await page.getByRole('combobox', { name: 'Active book' }).selectOption({ label: 'Business' });
      await page.getByText('No active loans.').waitFor();
      await page.screenshot({ path: `${outDir}/overview-empty-${size.width}.png`, fullPage: true });
      await page.close();
    }
    await createBookRow(server, 'Spare', 1);
    const page = await browser.newPage({ viewport: WINDOW_SIZES[0] });
    await page.addInitScript(() =>
      localStorage.setItem(
        'varnel.activeBook',
        JSON.stringify({ state: { activeBookId: null }, version: 1 }),
      ),
    );
    await page.goto(server.url.replace('/#', '/overview#'));
    await page.getByText('Welcome to Varnel.').waitFor();
    await page.screenshot({ path: `${outDir}/overview-no-book-1280.png` });
    await page.close();
  });
});
