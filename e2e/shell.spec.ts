import { expect, test, type Page } from '@playwright/test';
import {
  openShell,
  readStoredActiveBook,
  seed,
  serverPerFile,
  storedActiveBook,
  ACTIVE_BOOK_KEY,
} from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const open = (page: Page, path?: string) => openShell(page, files.server(), path);
const { book, sql, select } = seed(files.server);

test('"/" opens the overview, sub-paths keep their link current, unknown paths say Not Found', async ({
  page,
}) => {
  await open(page);
  await expect(page).toHaveURL(/\/overview$/);
  await expect(page.getByRole('link', { name: 'Overview', exact: true })).toHaveAttribute(
    'aria-current',
    'page',
  );

  await page.getByRole('link', { name: 'Loans' }).click();
  await expect(page.getByRole('heading', { name: 'Loans' })).toBeVisible();
  await page.goto(`${files.server().origin}/loans/abc`);
  // The nav's link, not the detail page's own way back to the list.
  const nav = page.getByRole('navigation', { name: 'Main' });
  await expect(nav.getByRole('link', { name: 'Loans' })).toHaveAttribute('aria-current', 'page');
  await expect(page.getByRole('link', { name: 'Overview', exact: true })).not.toHaveAttribute('aria-current');

  await page.goto(`${files.server().origin}/no/such/page`);
  await expect(page.getByText('Not Found', { exact: true })).toBeVisible();
  await expect(page.getByRole('navigation', { name: 'Main' })).toBeVisible();
});

test('the settings back link stands on settings sub-pages only', async ({ page }) => {
  await open(page, '/settings/books');
  const back = page.getByRole('link', { name: '‹ Settings' });
  await expect(back).toBeVisible();
  await back.click();
  await expect(page).toHaveURL(/\/settings$/);
  await expect(page.getByRole('heading', { name: 'Settings', exact: true })).toBeVisible();
  await expect(page.getByRole('link', { name: '‹ Settings' })).toHaveCount(0);
  // The hub's own links lead on.
  await page.getByRole('link', { name: /Categories/ }).click();
  await expect(page).toHaveURL(/\/settings\/categories$/);
});

test('the display size applies at once and survives a reload', async ({ page }) => {
  await open(page, '/settings');
  const zoom = () => page.evaluate(() => document.documentElement.style.zoom);
  expect(await zoom()).toBe('1');
  await page.getByRole('button', { name: 'Larger' }).click();
  expect(await zoom()).toBe('1.25');
  await expect(page.getByRole('button', { name: 'Larger' })).toHaveAttribute('aria-pressed', 'true');

  await page.reload();
  await expect(page.getByRole('button', { name: 'Larger' })).toHaveAttribute('aria-pressed', 'true');
  expect(await zoom()).toBe('1.25');
  expect(await page.evaluate(() => localStorage.getItem('varnel_text_size'))).toBe('larger');

  await page.getByRole('button', { name: 'Default' }).click();
  expect(await zoom()).toBe('1');
});

test('the portable card says this computer asks each time', async ({ page }) => {
  await open(page, '/settings');
  await expect(page.getByRole('heading', { name: 'Portable · This computer' })).toBeVisible();
  await expect(
    page.getByText('This computer asks for your master passphrase each time Varnel opens.'),
  ).toBeVisible();
});

test('the account menu opens, closes on Escape and outside clicks, and navigates', async ({ page }) => {
  await open(page, '/overview');
  const button = page.getByRole('button', { name: 'Account menu' });
  await expect(button).toHaveAttribute('aria-haspopup', 'menu');
  await button.click();
  await expect(button).toHaveAttribute('aria-expanded', 'true');
  await expect(page.getByRole('menuitem')).toHaveText(['Books', 'Accounts', 'Settings']);
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu')).toHaveCount(0);

  await button.click();
  await page.getByRole('heading', { level: 1 }).click();
  await expect(page.getByRole('menu')).toHaveCount(0);

  await button.click();
  await page.getByRole('menuitem', { name: 'Accounts' }).click();
  await expect(page).toHaveURL(/\/settings\/accounts$/);
  await expect(page.getByRole('menu')).toHaveCount(0);
  await expect(button).toHaveAttribute('aria-expanded', 'false');
});

test('the book switcher repairs a stale active book', async ({ page }) => {
  await open(page, '/overview');
  await expect(page.getByText('No books')).toBeVisible();

  const only = await book('Household', 1_000);
  const stale = storedActiveBook('book_deleted');
  const storeStale = () =>
    page.evaluate(([key, text]) => localStorage.setItem(key, text), [ACTIVE_BOOK_KEY, stale] as const);
  await storeStale();
  await page.reload();
  const switcher = page.getByRole('combobox', { name: 'Active book' });
  await expect(switcher).toHaveValue(only);
  await expect.poll(() => readStoredActiveBook(page)).toEqual({ state: { activeBookId: only }, version: 1 });

  // With two live books a stale id is cleared and nothing is chosen.
  const newer = await book('Studio', 2_000);
  await storeStale();
  await page.reload();
  await expect(switcher.locator('option')).toHaveText(['Pick a book…', 'Studio', 'Household']);
  await expect(switcher).toHaveValue('');
  await expect
    .poll(() => page.evaluate((key) => localStorage.getItem(key), ACTIVE_BOOK_KEY))
    .toBe(JSON.stringify({ state: { activeBookId: null }, version: 1 }));

  await switcher.selectOption({ label: 'Studio' });
  await expect(switcher).toHaveValue(newer);
  await expect(switcher.locator('option')).toHaveText(['Studio', 'Household']);
});

test('the showroom seeds the demonstration data and counts it', async ({ page }) => {
  await open(page, '/dev/tokens');
  const card = page.getByLabel('Database round-trip');
  const count = (table: string) => card.locator(`dd[data-table="${table}"]`);
  await expect(card.getByRole('status')).toHaveText('idle');

  await card.getByRole('button', { name: 'Reset & seed' }).click();
  await expect(card.getByRole('status')).toHaveText(/^✓ reset \+ seeded · \d+ transactions$/);
  const seeded = Number((await card.getByRole('status').textContent())?.match(/(\d+) transactions/)?.[1]);
  expect(seeded).toBeGreaterThan(20);
  const expected = {
    book: 2,
    account: 5,
    category: 12,
    recurrence: 3,
    loan: 4,
    investment: 6,
    loan_schedule: 0,
  };
  for (const [table, n] of Object.entries(expected)) await expect(count(table)).toHaveText(String(n));
  await expect(count('transaction_')).toHaveText(String(seeded));
  await expect(card.getByRole('listitem')).toHaveCount(2);
  await expect(card.getByRole('listitem').first()).toContainText('Personal');

  // The switcher follows the new data on the next navigation.
  await page.getByRole('link', { name: 'Overview', exact: true }).click();
  await expect(page.getByRole('combobox', { name: 'Active book' })).toHaveValue(/^book_/);
  await expect(page.getByRole('combobox', { name: 'Active book' }).locator('option:checked')).toHaveText(
    'Personal',
  );

  await page.goBack();
  await card.getByRole('button', { name: 'Test round-trip' }).click();
  await expect(card.getByRole('status')).toHaveText('✓ round-trip ok');
  await expect(count('book')).toHaveText('3');
  await expect(card.getByText(/^last inserted id: book_[0-9A-Z]{26}$/)).toBeVisible();

  // A budget, its rollover, a saved search and a contribution's units of the seeded book: the
  // wipe takes them with it.
  await sql(
    `INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at)
     SELECT 'bud_1', book_id, id, '2026-04', 100, 1, 1 FROM category WHERE kind = 'expense' LIMIT 1`,
  );
  await sql(
    `INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at)
     SELECT category_id, book_id, 1, 1, 1 FROM budget`,
  );
  await sql(
    `INSERT INTO saved_search (id, book_id, name, filter, created_at, updated_at)
     SELECT 'srch_1', book_id, 'Food', '?q=food', 1, 1 FROM budget`,
  );
  await sql(
    `INSERT INTO holding_units (txn_id, book_id, units_e4, created_at, updated_at)
     SELECT id, book_id, 10000, 1, 1 FROM transaction_ WHERE type = 'investment_out' LIMIT 1`,
  );
  expect(await select('SELECT count(*) AS n FROM holding_units')).toEqual([{ n: 1 }]);
  await card.getByRole('button', { name: 'Reset (wipe)' }).click();
  await expect(card.getByRole('status')).toHaveText('✓ wiped');
  for (const table of ['book', 'account', 'category', 'transaction_'])
    await expect(count(table)).toHaveText('0');
  for (const table of ['budget', 'budget_rollover', 'saved_search', 'holding_units'])
    expect(await select(`SELECT count(*) AS n FROM ${table}`), table).toEqual([{ n: 0 }]);
});
