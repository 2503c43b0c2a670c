import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, select, book, account } = seed(files.server);

// 20:00 UTC on 9 March is already 10 March in India: these screens take the UTC date.
const NOW = new Date('2026-03-09T20:00:00Z');
test.use({ timezoneId: 'Asia/Kolkata' });

let bookId: string | null = null;

async function open(page: Page, path = '/lending') {
  await page.clock.setFixedTime(NOW);
  await openShell(page, files.server(), path, { activeBook: bookId });
}

const rows = (page: Page) => page.getByRole('table', { name: 'Entries' }).locator('tbody tr');
const row = (page: Page, person: string) =>
  rows(page).filter({ has: page.getByRole('link', { name: person }) });
const dialog = (page: Page) => page.getByRole('dialog', { name: 'Record repayment' });

async function seedEntry(
  id: string,
  person: string,
  direction: string,
  principal: number,
  openedDate: string,
) {
  await sql(
    `INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, status, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, 'open', 1, 1)`,
    [id, bookId, person, direction, principal, openedDate],
  );
}

async function record(page: Page, amount: string) {
  await page.getByRole('button', { name: 'Record repayment' }).click();
  await dialog(page).getByLabel('Amount ₹').fill(amount);
  await dialog(page).getByRole('button', { name: 'Confirm' }).click();
  await expect(dialog(page)).toHaveCount(0);
}

test('without an active book the list asks for one', async ({ page }) => {
  await open(page);
  await expect(page.getByRole('heading', { name: 'Borrow/Lending', exact: true })).toBeVisible();
  await expect(page.getByText('Pick or create a book first.', { exact: true })).toBeVisible();
  await expectAccessible(page, 'lending, no book');
});

test('an entry is added with the UTC date, checked, and the form starts over', async ({ page }) => {
  bookId = await book('Home', 1_000);
  await account(bookId, 'acc_cash', 'Cash', 'cash', 1);
  await account(bookId, 'acc_old', 'Old', 'bank', 2, { archived: 1 });
  await open(page);
  await expect(page.getByText('Nothing tracked yet. Add money you lent or borrowed above.')).toBeVisible();
  await expectAccessible(page, 'lending, empty');

  await expect(page.getByLabel('Date', { exact: true })).toHaveValue('2026-03-09');
  await expect(page.getByLabel('Account (optional)').locator('option')).toHaveText(['—', 'Cash (cash)']);
  const add = page.getByRole('button', { name: 'Add', exact: true });
  await expect(add).toBeDisabled();
  await page.getByLabel('Person').fill('Asha');
  await expect(add).toBeDisabled();
  await page.getByLabel('Amount ₹').fill('-5');
  await add.click();
  await expect(page.getByRole('alert')).toHaveText('Enter a valid amount.');

  await page.getByLabel('Type').selectOption({ label: 'Borrowed (I owe them)' });
  await page.getByLabel('Amount ₹').fill('₹ 1,000');
  await page.getByLabel('Due (optional)').fill('2026-04-01');
  await page.getByLabel('Account (optional)').selectOption({ label: 'Cash (cash)' });
  await page.getByLabel('Notes (optional)').fill('  emergency cash  ');
  await page.getByLabel('Person').fill('  Asha  ');
  await add.click();

  await expect(row(page, 'Asha')).toHaveCount(1);
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(page.getByLabel('Person')).toHaveValue('');
  await expect(page.getByLabel('Amount ₹')).toHaveValue('');
  await expect(page.getByLabel('Type')).toHaveValue('receivable');
  await expect(page.getByLabel('Notes (optional)')).toHaveValue('');
  await expect(page.getByLabel('Account (optional)')).toHaveValue('');
  await expect(row(page, 'Asha').locator('td')).toHaveText([
    'Asha',
    'Borrowed',
    '₹1,000.00',
    '₹1,000.00',
    '2026-03-09',
    '2026-04-01',
    'Open',
  ]);
  expect(
    await select(
      'SELECT person, direction, principal_minor AS p, opened_date AS d, account_id AS a, notes, status FROM lending',
    ),
  ).toEqual([
    {
      person: 'Asha',
      direction: 'payable',
      p: 100000,
      d: '2026-03-09',
      a: 'acc_cash',
      notes: 'emergency cash',
      status: 'open',
    },
  ]);
  await expect(page.getByText('you owe overall')).toBeVisible();
  await expectAccessible(page, 'lending, with data');
});

test('the summary nets what is owed against what is owed back', async ({ page }) => {
  await seedEntry('lend_ravi', 'Ravi', 'receivable', 250_000, '2026-02-01');
  await open(page);
  const summary = page.locator('.lend-summary');
  await expect(summary.getByRole('definition')).toHaveText([
    '₹2,500open receivables',
    '₹1,000open payables',
    '₹1,500in your favour',
  ]);
  // Open entries first, then newest first.
  await expect(rows(page).locator('td:first-child')).toHaveText(['Asha', 'Ravi']);
});

test('two part-payments settle an entry; removing one reopens it', async ({ page }) => {
  await open(page);
  await row(page, 'Ravi').getByRole('link').click();
  await expect(page.getByRole('heading', { name: 'Ravi' })).toBeVisible();
  await expect(page.getByText('No repayments yet.')).toBeVisible();
  await expect(page.getByText('Given on')).toBeVisible();
  await expect(page.getByRole('definition').filter({ hasText: '—' })).toHaveCount(2);

  // Escape closes the dialog and gives the focus back to its opener.
  await page.getByRole('button', { name: 'Record repayment' }).click();
  await page.keyboard.press('Escape');
  await expect(dialog(page)).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Record repayment' })).toBeFocused();

  await page.getByRole('button', { name: 'Record repayment' }).click();
  await expect(dialog(page).getByLabel('Date')).toBeFocused();
  await expect(dialog(page).getByLabel('Date')).toHaveValue('2026-03-09');
  await expect(dialog(page).getByLabel('Amount ₹')).toHaveValue('2500.00');
  await expect(dialog(page)).toContainText('Outstanding after the full amount becomes ₹0.00.');
  await dialog(page).getByLabel('Amount ₹').fill('1,000');
  await expect(dialog(page)).toContainText('Outstanding after the full amount becomes ₹1,500.00.');
  await dialog(page).getByLabel('Amount ₹').fill('what');
  await expect(dialog(page)).toContainText('Outstanding after the full amount becomes ₹2,500.00.');
  await expectAccessible(page, 'lending entry, repayment dialog');
  await dialog(page).getByRole('button', { name: 'Confirm' }).click();
  await expect(dialog(page).getByRole('alert')).toHaveText('Enter a valid repayment amount.');
  await dialog(page).getByLabel('Date').fill('2026-03-01');
  await dialog(page).getByLabel('Amount ₹').fill('1000');
  await dialog(page).getByRole('button', { name: 'Confirm' }).click();
  await expect(dialog(page)).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Record repayment' })).toBeFocused();
  await expect(page.getByRole('alert')).toHaveCount(0);

  await record(page, '1500');
  const facts = page.locator('.lend-facts');
  await expect(facts).toContainText('Repaid₹2,500.00');
  await expect(facts).toContainText('Outstanding₹0.00');
  await expect(page.locator('.lend-entry-head')).toContainText('Settled');
  await expect(page.getByRole('button', { name: 'Record repayment' })).toBeDisabled();
  await expect(page.getByRole('button', { name: 'Mark fully paid' })).toBeDisabled();
  await expect(page.locator('.lend-history-table tbody tr td:first-child')).toHaveText([
    '2026-03-09',
    '2026-03-01',
  ]);
  await expectAccessible(page, 'lending entry, with repayments');

  await page.getByRole('button', { name: 'Remove repayment dated 2026-03-01' }).click();
  await expect(page.locator('.lend-history-table tbody tr')).toHaveCount(1);
  await expect(page.locator('.lend-entry-head')).toContainText('Open');
  await expect(facts).toContainText('Outstanding₹1,000.00');
  expect(await select("SELECT status FROM lending WHERE id = 'lend_ravi'")).toEqual([{ status: 'open' }]);
});

test('mark fully paid settles at once; an overpayment leaves outstanding at 0', async ({ page }) => {
  await open(page, '/lending/lend_ravi');
  await page.getByRole('button', { name: 'Mark fully paid' }).click();
  await expect(page.locator('.lend-entry-head')).toContainText('Settled');
  expect(
    await select("SELECT SUM(amount_minor) AS s FROM lending_repayment WHERE lending_id = 'lend_ravi'"),
  ).toEqual([{ s: 250_000 }]);

  await seedEntry('lend_mira', 'Mira', 'receivable', 50_000, '2026-01-05');
  await open(page, '/lending/lend_mira');
  await record(page, '800');
  await expect(page.locator('.lend-facts')).toContainText('Repaid₹800.00');
  await expect(page.locator('.lend-facts')).toContainText('Outstanding₹0.00');
  await expect(page.locator('.lend-entry-head')).toContainText('Settled');

  await page.getByRole('button', { name: '‹ Back to Borrow/Lending' }).click();
  await expect(row(page, 'Mira').locator('td').nth(3)).toHaveText('₹0.00');
  await expect(rows(page).locator('td:first-child')).toHaveText(['Asha', 'Ravi', 'Mira']);
});

test('with nothing outstanding the summary says all is settled', async ({ page }) => {
  await sql("UPDATE lending SET deleted_at = 5 WHERE id IN (SELECT id FROM lending WHERE person = 'Asha')");
  await open(page);
  await expect(page.getByText('All settled. Nothing outstanding right now.')).toBeVisible();
  await expect(rows(page)).toHaveCount(2);
});

test('deleting asks inline, then returns to the list; the entry is gone', async ({ page }) => {
  await open(page, '/lending/lend_mira');
  await page.getByRole('button', { name: 'Delete entry' }).click();
  await expect(
    page.getByText("Delete this entry and its repayment history? This can't be undone."),
  ).toBeVisible();
  await page.getByRole('button', { name: 'Cancel' }).click();
  await expect(page.getByRole('button', { name: 'Delete entry' })).toBeFocused();
  await page.getByRole('button', { name: 'Delete entry' }).click();
  await page.getByRole('button', { name: 'Yes, delete' }).click();
  await expect(page).toHaveURL(/\/lending$/);
  await expect(row(page, 'Mira')).toHaveCount(0);
  // The repayments stay stored.
  expect(await select("SELECT count(*) AS n FROM lending_repayment WHERE lending_id = 'lend_mira'")).toEqual([
    { n: 1 },
  ]);

  await open(page, '/lending/lend_mira');
  await expect(page.getByText('This entry no longer exists.')).toBeVisible();
  await expectAccessible(page, 'lending entry, missing');
  await page.getByRole('button', { name: '‹ Back' }).click();
  await expect(page).toHaveURL(/\/lending$/);
});
