import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { answerPath, openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, book, account, category, transaction } = seed(files.server);

// Mid-June 2025: "This month" is June, in the financial year 2025-26.
const NOW = new Date(2025, 5, 15, 10);

let bookId: string | null = null;
let txn = 0;

async function open(page: Page) {
  await page.clock.setFixedTime(NOW);
  await openShell(page, files.server(), '/budgets', { activeBook: bookId });
}

const title = (page: Page) => page.getByRole('heading', { level: 1 });
const row = (page: Page, name: string) =>
  page.getByRole('list', { name: 'Budgets' }).getByRole('listitem', { name });
const available = (page: Page, name: string) => row(page, name).locator('.budget-available');

async function spend(date: string, amount: number, categoryId: string | null) {
  txn += 1;
  await transaction(bookId!, {
    id: `txn_b${txn}`,
    date,
    amount,
    type: 'expense',
    account: 'acc_bank',
    category: categoryId,
    createdAt: txn,
  });
}

async function goTo(page: Page, label: string) {
  const months = ['April 2025', 'May 2025', 'June 2025', 'July 2025'];
  const at = months.indexOf((await title(page).textContent()) ?? '');
  const to = months.indexOf(label);
  for (let i = at; i < to; i++) await page.getByRole('button', { name: 'Next →' }).click();
  for (let i = at; i > to; i--) await page.getByRole('button', { name: '← Prev' }).click();
  await expect(title(page)).toHaveText(label);
}

async function setBudget(page: Page, categoryName: string, amount: string, from: string) {
  await page.getByRole('combobox', { name: 'Category' }).selectOption({ label: categoryName });
  await page.getByLabel('Every month ₹').fill(amount);
  await page.getByLabel('From month').fill(from);
  await page.getByRole('button', { name: 'Save budget' }).click();
}

test('without an active book the screen asks for one', async ({ page }) => {
  await open(page);
  await expect(page.getByRole('heading', { name: 'Budgets', exact: true })).toBeVisible();
  await expect(page.getByText('No active book picked.')).toBeVisible();
  await expectAccessible(page, 'budgets, no book');
});

test('a book without expense categories points to Categories; the year view is empty', async ({ page }) => {
  bookId = await book('Home', 1_000);
  await open(page);
  await expect(
    page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: 'Budgets' }),
  ).toHaveAttribute('aria-current', 'page');
  await expect(title(page)).toHaveText('June 2025');
  await expect(page.getByText('No expense categories in this book yet.')).toBeVisible();
  await expect(page.locator('.budget-totals dd')).toHaveText(['₹0', '₹0', '₹0', '₹0']);
  await expectAccessible(page, 'budgets, empty month');
  await page.getByRole('button', { name: 'Financial year' }).click();
  await expect(title(page)).toHaveText('FY 2025-26');
  await expect(page.getByText('No budgets in FY 2025-26. Set them in the month view.')).toBeVisible();
  await expectAccessible(page, 'budgets, empty year');
});

test('the worked example: rollover off, then on, then off; a change from June leaves April and May', async ({
  page,
}) => {
  await account(bookId!, 'acc_bank', 'Savings', 'bank', 1);
  await category(bookId!, 'cat_groc', 'Groceries', 'expense', 'var(--cat-food)');
  await sql(
    `INSERT INTO category (id, book_id, name, kind, parent_id, created_at, updated_at)
     VALUES ('cat_veg', $1, 'Vegetables', 'expense', 'cat_groc', 1, 1)`,
    [bookId],
  );
  await category(bookId!, 'cat_rent', 'Rent', 'expense');
  await category(bookId!, 'cat_salary', 'Salary', 'income');
  // April: 10,500 in Groceries, 500 of it in its child category.
  await spend('2025-04-03', 1000000, 'cat_groc');
  await spend('2025-04-20', 50000, 'cat_veg');
  await open(page);
  await expect(page.getByText('No budgets for this month yet. Set one above.')).toBeVisible();
  // Only top-level expense categories take a budget.
  await expect(page.getByRole('combobox', { name: 'Category' }).locator('option')).toHaveText([
    'Groceries',
    'Rent',
  ]);

  await goTo(page, 'April 2025');
  await setBudget(page, 'Groceries', '12000', '2025-04');
  await expect(row(page, 'Groceries').locator('.budget-since')).toHaveText(
    '₹12,000 every month from April 2025',
  );
  await expect(available(page, 'Groceries')).toHaveText('₹1,500');
  await expect(page.locator('.budget-totals dd')).toHaveText(['₹12,000', '₹10,500', '₹1,500', '₹0']);
  await expectAccessible(page, 'budgets, month with a budget');

  // Rollover is off by default: May starts from its budget.
  await goTo(page, 'May 2025');
  await expect(page.getByRole('checkbox', { name: 'Roll over Groceries' })).not.toBeChecked();
  await expect(available(page, 'Groceries')).toHaveText('₹12,000');
  // On: April's 1,500 carries into May.
  await page.getByRole('checkbox', { name: 'Roll over Groceries' }).click();
  await expect(available(page, 'Groceries')).toHaveText('₹13,500');
  await expect(row(page, 'Groceries').locator('.budget-carried')).toHaveText(
    '+₹1,500 carried from last month',
  );

  await spend('2025-05-10', 1500000, 'cat_groc');
  await goTo(page, 'June 2025');
  await goTo(page, 'May 2025');
  await expect(available(page, 'Groceries')).toHaveText('−₹1,500');
  await expect(row(page, 'Groceries').getByText('Over by ₹1,500')).toBeVisible();
  await expectAccessible(page, 'budgets, month over budget');
  await goTo(page, 'June 2025');
  await expect(available(page, 'Groceries')).toHaveText('₹10,500');
  await expect(row(page, 'Groceries').locator('.budget-carried')).toHaveText(
    '−₹1,500 carried from last month',
  );

  // Off: May is 3,000 over, shown on May only; June starts from its budget.
  await page.getByRole('checkbox', { name: 'Roll over Groceries' }).click();
  await expect(available(page, 'Groceries')).toHaveText('₹12,000');
  await goTo(page, 'May 2025');
  await expect(row(page, 'Groceries').getByText('Over by ₹3,000')).toBeVisible();

  // 15,000 from June: April and May as they were.
  await goTo(page, 'June 2025');
  await page.getByRole('button', { name: 'Change Groceries budget' }).click();
  await expect(page.getByLabel('Every month ₹')).toBeFocused();
  await expect(page.getByLabel('Every month ₹')).toHaveValue('12000.00');
  await page.getByLabel('Every month ₹').fill('15000');
  await page.getByRole('button', { name: 'Save budget' }).click();
  await expect(available(page, 'Groceries')).toHaveText('₹15,000');
  await expect(row(page, 'Groceries').locator('.budget-since')).toHaveText(
    '₹15,000 every month from June 2025',
  );
  await goTo(page, 'May 2025');
  await expect(available(page, 'Groceries')).toHaveText('−₹3,000');
  await expect(row(page, 'Groceries').locator('.budget-since')).toHaveText(
    '₹12,000 every month from April 2025',
  );
  await goTo(page, 'April 2025');
  await expect(available(page, 'Groceries')).toHaveText('₹1,500');
  // With rollover on again the carries follow the new June amount.
  await goTo(page, 'June 2025');
  await page.getByRole('checkbox', { name: 'Roll over Groceries' }).click();
  await expect(available(page, 'Groceries')).toHaveText('₹13,500');
});

test('bad amounts are refused; two changes for one month keep the later', async ({ page }) => {
  await open(page);
  for (const [typed, message] of <Array<[string, string]>>[
    ['-500', "A budget can't be negative."],
    ['12k', 'Couldn\'t parse budget "12k"'],
    ['1e5', 'Couldn\'t parse budget "1e5"'],
    ['', 'Enter a budget amount.'],
  ]) {
    await setBudget(page, 'Rent', typed, '2025-06');
    await expect(page.getByRole('alert')).toHaveText(message);
  }
  await expect(row(page, 'Rent')).toHaveCount(0);
  await setBudget(page, 'Rent', '20000', '2025-06');
  await expect(row(page, 'Rent').locator('.budget-budgeted')).toHaveText('₹20,000');
  await setBudget(page, 'Rent', '25000', '2025-06');
  await expect(row(page, 'Rent').locator('.budget-budgeted')).toHaveText('₹25,000');
  await expect(page.getByRole('alert')).toHaveCount(0);
  const rows = await seed(files.server).select<{ n: number }>(
    `SELECT count(*) AS n FROM budget WHERE category_id = 'cat_rent' AND deleted_at IS NULL`,
  );
  expect(rows[0]?.n).toBe(1);
});

test('spending no budget covers is listed and links to exactly its rows', async ({ page }) => {
  await spend('2025-06-02', 70000, null);
  await spend('2025-06-05', 30000, 'cat_salary');
  await category(bookId!, 'cat_fun', 'Fun', 'expense');
  await spend('2025-06-07', 120000, 'cat_fun');
  await open(page);
  await expect(page.locator('.budget-totals dd').nth(3)).toHaveText('₹2,200');
  const unplanned = page.getByRole('region', { name: 'Not budgeted' });
  await expect(unplanned.getByRole('listitem')).toHaveText(['Fun₹1,200', 'No category₹700', 'Salary₹300']);
  await expect(unplanned.getByRole('link', { name: 'Fun' })).toHaveAttribute(
    'href',
    '/transactions?month=2025-06&category=cat_fun&type=expense&children=1',
  );
  await expect(unplanned.getByRole('link', { name: 'No category' })).toHaveAttribute(
    'href',
    '/transactions?month=2025-06&type=expense&uncategorised=1',
  );
  await unplanned.getByRole('link', { name: 'Fun' }).click();
  await expect(page).toHaveURL(/\/transactions\?month=2025-06&category=cat_fun&type=expense&children=1$/);
});

test('a category deleted while the screen is open gets no budget and leaves the screen', async ({ page }) => {
  await open(page);
  // Delete it only once the screen has listed it, or the screen may never offer it.
  await expect(
    page.getByRole('combobox', { name: 'Category' }).locator('option', { hasText: 'Fun' }),
  ).toHaveCount(1);
  await sql(`UPDATE category SET deleted_at = 5 WHERE id = 'cat_fun'`);
  await setBudget(page, 'Fun', '1000', '2025-06');
  await expect(page.getByRole('alert')).toHaveText('That category was deleted. Pick another one.');
  await expect(row(page, 'Fun')).toHaveCount(0);
  await expect(page.getByRole('combobox', { name: 'Category' }).locator('option')).toHaveText([
    'Groceries',
    'Rent',
  ]);
  // Its spending no longer counts under its name.
  await expect(
    page.getByRole('region', { name: 'Not budgeted' }).getByRole('link', { name: 'A deleted category' }),
  ).toBeVisible();
  // Its drill-down names it in the category drop-down, not "All categories".
  await page
    .getByRole('region', { name: 'Not budgeted' })
    .getByRole('link', { name: 'A deleted category' })
    .click();
  const filter = page.getByRole('combobox', { name: 'Category' });
  await expect(filter).toHaveValue('cat_fun');
  await expect(filter.locator('option:checked')).toHaveText('Fun (deleted)');
});

test('stopping a budget from a month leaves the months before it', async ({ page }) => {
  await open(page);
  await goTo(page, 'July 2025');
  await expect(row(page, 'Rent')).toHaveCount(1);
  await page.getByRole('button', { name: 'Stop Rent budget from July 2025' }).click();
  await expect(row(page, 'Rent')).toHaveCount(0);
  await goTo(page, 'June 2025');
  await expect(row(page, 'Rent').locator('.budget-budgeted')).toHaveText('₹25,000');
});

test('the financial year: budget against spent per month with totals, exported as CSV', async ({ page }) => {
  await open(page);
  await page.getByRole('button', { name: 'Financial year' }).click();
  await expect(title(page)).toHaveText('FY 2025-26');
  const table = page.getByRole('table', { name: 'Budget against spent, FY 2025-26' });
  await expect(table.locator('thead th')).toHaveText([
    'Category',
    'Figure',
    'Apr',
    'May',
    'Jun',
    'Jul',
    'Aug',
    'Sep',
    'Oct',
    'Nov',
    'Dec',
    'Jan',
    'Feb',
    'Mar',
    'Year',
  ]);
  const bodyRows = table.locator('tbody tr');
  await expect(bodyRows).toHaveCount(4);
  // Groceries: 12,000 in April and May, 15,000 from June on.
  await expect(bodyRows.nth(0).locator('td')).toHaveText([
    'Budget',
    '₹12,000',
    '₹12,000',
    ...Array(10).fill('₹15,000'),
    '₹1,74,000',
  ]);
  await expect(bodyRows.nth(1).locator('td')).toHaveText([
    'Spent',
    '₹10,500',
    '₹15,000',
    ...Array(10).fill('₹0'),
    '₹25,500',
  ]);
  await expect(bodyRows.nth(1).locator('td.negative')).toHaveText(['₹15,000']);
  // Rent: June only.
  await expect(bodyRows.nth(2).locator('td')).toHaveText([
    'Budget',
    '—',
    '—',
    '₹25,000',
    ...Array(9).fill('—'),
    '₹25,000',
  ]);
  await expect(table.locator('tfoot tr').nth(0).locator('td').last()).toHaveText('₹1,99,000');
  await expectAccessible(page, 'budgets, year');

  await page.getByRole('button', { name: 'Export CSV' }).click();
  const dialog = page.getByRole('dialog', { name: 'Save CSV' });
  await expect(dialog.getByRole('textbox')).toHaveValue(/^budgets-FY2025-26-\d{8}-\d{4}\.csv$/);
  const file = join(files.server().dataDir, 'budgets.csv');
  await dialog.getByRole('textbox').fill(file);
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect.poll(() => (existsSync(file) ? readFileSync(file, 'utf8').length : 0)).toBeGreaterThan(0);
  const lines = readFileSync(file, 'utf8').split('\r\n');
  expect(lines).toHaveLength(1 + 24);
  expect(lines.slice(0, 3)).toEqual([
    'category_id,category_name,month,budget_paise,budget_inr,spent_paise,spent_inr',
    'cat_groc,Groceries,2025-04,1200000,12000.00,1050000,10500.00',
    'cat_groc,Groceries,2025-05,1200000,12000.00,1500000,15000.00',
  ]);
  expect(lines[15]).toBe('cat_rent,Rent,2025-06,2500000,25000.00,0,0.00');

  await page.getByRole('button', { name: '← Prev' }).click();
  await expect(title(page)).toHaveText('FY 2024-25');
  await expect(page.getByText('No budgets in FY 2024-25. Set them in the month view.')).toBeVisible();
});

test('a backup imported as a new book carries its budgets and rollover; undoing the import removes them', async ({
  page,
}) => {
  const file = join(files.server().dataDir, 'with-budgets.varnelbackup');
  await page.clock.setFixedTime(NOW);
  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  const d = page.locator('.backup-modal');
  await page.getByRole('button', { name: 'Back up everything' }).click();
  await d.getByLabel('Passphrase', { exact: true }).fill('budget backup 1');
  await d.getByLabel('Confirm passphrase').fill('budget backup 1');
  await d.getByRole('button', { name: 'Create backup' }).click();
  await answerPath(page, 'Save Varnel backup', file);
  await expect(page.getByRole('status').filter({ hasText: 'Backup saved.' })).toBeVisible();

  await page.getByRole('button', { name: 'Import from backup' }).click();
  await d.getByLabel('Passphrase', { exact: true }).fill('budget backup 1');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await answerPath(page, 'Choose a Varnel backup', file);
  await expect(d.locator('strong')).toHaveText('Imported 1 book.');
  const [imported] = await seed(files.server).select<{ id: string }>(
    `SELECT id FROM book WHERE name LIKE 'Home (imported %'`,
  );
  const homeId = bookId;
  bookId = imported!.id;
  await open(page);
  await goTo(page, 'May 2025');
  // The rollover came along: May carries April's 1,500 into its 3,000 overspend.
  await expect(page.getByRole('checkbox', { name: 'Roll over Groceries' })).toBeChecked();
  await expect(available(page, 'Groceries')).toHaveText('−₹1,500');
  await goTo(page, 'June 2025');
  await expect(row(page, 'Groceries').locator('.budget-since')).toHaveText(
    '₹15,000 every month from June 2025',
  );
  await expect(row(page, 'Rent').locator('.budget-budgeted')).toHaveText('₹25,000');
  const [{ n } = { n: 0 }] = await seed(files.server).select<{ n: number }>(
    `SELECT count(*) AS n FROM budget g JOIN category c ON c.id = g.category_id WHERE g.book_id = $1 AND c.book_id = $1`,
    [bookId],
  );
  expect(n).toBeGreaterThan(0);

  await openShell(page, files.server(), '/settings/data');
  await page.getByRole('button', { name: 'Import from backup' }).click();
  await d.getByLabel('Passphrase', { exact: true }).fill('budget backup 1');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await answerPath(page, 'Choose a Varnel backup', file);
  await expect(d.locator('strong')).toHaveText('Imported 1 book.');
  // The same backup again: a third Home, whose budgets the Undo takes away with it.
  const others = () =>
    seed(files.server).select<{ n: number }>(
      `SELECT count(*) AS n FROM budget WHERE book_id NOT IN ($1, $2)`,
      [homeId, bookId],
    );
  expect((await others())[0]?.n).toBe(n);
  const reloaded = page.waitForEvent('load');
  await d.getByRole('button', { name: 'Undo this import' }).click();
  await reloaded;
  expect((await others())[0]?.n).toBe(0);
});

test('setting from a month replaces the later changes, as the form says; paise show where they count', async ({
  page,
}) => {
  await category(bookId!, 'cat_travel', 'Travel', 'expense');
  await open(page);
  await goTo(page, 'July 2025');
  await setBudget(page, 'Travel', '5000', '2025-07');
  await goTo(page, 'May 2025');
  await expect(page.locator('.budget-form-note')).toHaveText(
    'Applies from May 2025 on, replacing any change already set for a later month. Stop clears the later ones the same way.',
  );
  await setBudget(page, 'Travel', '3000.40', '2025-05');
  await expect(row(page, 'Travel').locator('.budget-budgeted')).toHaveText('₹3,000.40');
  await spend('2025-07-04', 300080, 'cat_travel');
  await goTo(page, 'July 2025');
  await expect(row(page, 'Travel').locator('.budget-since')).toHaveText(
    '₹3,000.40 every month from May 2025',
  );
  await expect(available(page, 'Travel')).toHaveText('−₹0.40');
  await expect(row(page, 'Travel').getByText('Over by ₹0.40')).toBeVisible();
});
