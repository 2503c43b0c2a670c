// Screenshots of Budgets on the showroom's demonstration data (seen on 15 May 2026): the month
// view with budgets (one rolling over, one over budget), the financial year, and an empty book,
// at the window's initial (1280 × 800) and minimum (1024 × 640) sizes, written to SCREENSHOT_DIR
// (default test-results/screenshots).
import { test } from '@playwright/test';
import { outDir, seededPage, WINDOW_SIZES, withPortableServer } from './showroom';

test('budgets screenshots', async ({ browser }) => {
  test.setTimeout(300_000);
  await withPortableServer(async (server) => {
    for (const size of WINDOW_SIZES) {
      const page = await seededPage(browser, server, size);
      // Each top-level expense category of the personal book gets a budget from April; the
      // first rolls over, the second is kept small so it runs over.
      await server.call('db_execute', {
        sql: `INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at)
              SELECT 'bud_' || c.id, c.book_id, c.id, '2026-04',
                     CASE WHEN c.rowid % 3 = 0 THEN 50000 ELSE 1500000 END, 1, 1
                FROM category c JOIN book b ON b.id = c.book_id
               WHERE b.name = 'Personal' AND c.kind = 'expense' AND c.parent_id IS NULL AND c.deleted_at IS NULL`,
        params: [],
      });
      await server.call('db_execute', {
        sql: `INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at)
              SELECT category_id, book_id, 1, 1, 1 FROM budget ORDER BY category_id LIMIT 1`,
        params: [],
      });
      await page.getByRole('link', { name: 'Budgets', exact: true }).click();
      await page.getByRole('heading', { name: 'May 2026' }).waitFor();
      await page.locator('.budget-totals').waitFor();
      await page.screenshot({ path: `${outDir}/budgets-month-${size.width}.png`, fullPage: true });
      await page.getByRole('button', { name: 'Financial year' }).click();
      await page.getByRole('heading', { name: 'FY 2026-27' }).waitFor();
      await page.waitForTimeout(300);
      await page.screenshot({ path: `${outDir}/budgets-year-${size.width}.png`, fullPage: true });
      await page.getByRole('button', { name: 'Month', exact: true }).click();
      await page.getByRole('combobox', { name: 'Active book' }).selectOption({ label: 'Business' });
      await page.getByRole('heading', { name: 'May 2026' }).waitFor();
      await page.waitForTimeout(300);
      await page.screenshot({ path: `${outDir}/budgets-empty-${size.width}.png`, fullPage: true });
      await page.close();
    }
  });
});
