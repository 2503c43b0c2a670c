// Screenshots of every Reports view on the showroom's demonstration data (seen on 15 May 2026)
// and on an empty book, at the window's initial size (1280 × 800), written to SCREENSHOT_DIR
// (default test-results/screenshots).
import { test } from '@playwright/test';
import { outDir, seededPage, WINDOW_SIZES, withPortableServer } from './showroom';

const VIEWS = [
  ['category', 'Spending by category'],
  ['month', 'Income and spending by month'],
  ['tag', 'Spending by tag'],
  ['net-worth', 'Net worth at each month end'],
] as const;

test('reports screenshots', async ({ browser }) => {
  test.setTimeout(300_000);
  await withPortableServer(async (server) => {
    const page = await seededPage(browser, server, WINDOW_SIZES[0]);
    await page.getByRole('link', { name: 'Reports', exact: true }).click();
    for (const book of ['Personal', 'Business']) {
      await page.getByRole('combobox', { name: 'Active book' }).selectOption({ label: book });
      for (const [view, region] of VIEWS) {
        await page
          .getByRole('link', {
            name: { category: 'By category', month: 'By month', tag: 'By tag', 'net-worth': 'Net worth' }[
              view
            ],
            exact: true,
          })
          .click();
        await page.getByRole('region', { name: region }).waitFor();
        if (view === 'category') {
          const toggle = page.getByRole('button', { name: /^Show the child categories/ }).first();
          if (await toggle.count()) await toggle.click();
        }
        await page.waitForTimeout(300);
        await page.screenshot({
          path: `${outDir}/reports-${view}-${book.toLowerCase()}.png`,
          fullPage: true,
        });
      }
    }
    await page.close();
  });
});
