import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { answerPath, openShell, pathDialog, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, book, account, category, transaction: txn } = seed(files.server);

let example: string;
let empty: string;
let rows = 0;

const spend = (
  bookId: string,
  date: string,
  amount: number,
  type: string,
  acc: string,
  extra: { category?: string; to?: string; tags?: string; deletedAt?: number } = {},
) => txn(bookId, { id: `txn_${++rows}`, date, amount, type, account: acc, createdAt: rows, ...extra });

test.beforeAll(async () => {
  // The worked example.
  example = await book('Example', 1_000);
  await account(example, 'acc_savings', 'Savings', 'bank', 1, { opening: 5000000 });
  await account(example, 'acc_card', 'Card', 'card', 2);
  await category(example, 'cat_food', 'Food', 'expense');
  await category(example, 'cat_rest', 'Restaurants', 'expense');
  await sql("UPDATE category SET parent_id = 'cat_food' WHERE id = 'cat_rest'");
  await category(example, 'cat_rent', 'Rent', 'expense');
  await category(example, 'cat_salary', 'Salary', 'income');
  await spend(example, '2025-04-01', 10000000, 'income', 'acc_savings', { category: 'cat_salary' });
  await spend(example, '2025-04-03', 3000000, 'expense', 'acc_savings', {
    category: 'cat_rent',
    tags: 'home',
  });
  await spend(example, '2025-04-05', 800000, 'expense', 'acc_card', {
    category: 'cat_food',
    tags: 'Goa trip; food',
  });
  await spend(example, '2025-04-06', 200000, 'expense', 'acc_card', {
    category: 'cat_rest',
    tags: 'goa trip',
  });
  await spend(example, '2025-04-10', 1000000, 'transfer', 'acc_savings', { to: 'acc_card' });
  await spend(example, '2025-04-12', 500000, 'investment_out', 'acc_savings');
  await spend(example, '2025-04-13', 99900, 'expense', 'acc_card', { category: 'cat_food', deletedAt: 5 });
  await spend(example, '2025-03-20', 400000, 'expense', 'acc_card', { category: 'cat_food' });
  empty = await book('Empty', 2_000);
});

const APRIL_2025 = new Date(2025, 3, 15, 10);

async function openReports(page: Page, bookId: string | null, path = '/reports') {
  await page.clock.setFixedTime(APRIL_2025);
  await openShell(page, files.server(), path, { activeBook: bookId });
}

const title = (page: Page) => page.getByRole('heading', { level: 1 });
const table = (page: Page, name: string) => page.getByRole('region', { name }).getByRole('table');
const cells = (page: Page, tableName: string, row: string | RegExp) =>
  table(page, tableName).getByRole('row', { name: row }).getByRole('cell');

test('without an active book it points to Books and reads nothing', async ({ page }) => {
  const reads: string[] = [];
  page.on('request', (r) => {
    if (r.url().includes('/ipc/db_select')) reads.push(r.postData() ?? '');
  });
  await openReports(page, null);
  await expect(title(page)).toHaveText('Reports');
  await expect(page.getByText('No active book picked.')).toBeVisible();
  await expectAccessible(page, 'reports, no active book');
  expect(reads.filter((r) => /transaction_/.test(r))).toEqual([]);
});

test('the worked example by category: children in their parent, investments apart, the rest left out', async ({
  page,
}) => {
  await openReports(page, example);
  await expect(page.getByRole('link', { name: 'Reports', exact: true })).toHaveAttribute(
    'aria-current',
    'page',
  );
  await expect(title(page)).toHaveText('FY 2025-26');
  const spending = table(page, 'Spending by category');
  await expect(spending.getByRole('row')).toHaveCount(4); // head, Rent, Food, total: Restaurants folded away
  await expect(cells(page, 'Spending by category', /^Rent/)).toHaveText(['₹30,000', '75%', '']);
  await expect(cells(page, 'Spending by category', /Food ₹/).first()).toHaveText('₹10,000');
  await expect(cells(page, 'Spending by category', /Food ₹/).nth(1)).toHaveText('25%');
  await expect(cells(page, 'Spending by category', 'Total')).toHaveText(['₹40,000', '', '']);
  await expect(spending.getByRole('row', { name: /Restaurants/ })).toBeHidden();
  await page.getByRole('button', { name: 'Show the child categories of Food' }).click();
  await expect(cells(page, 'Spending by category', /Restaurants/)).toHaveText(['₹2,000', '5%', '']);
  await expect(page.getByRole('button', { name: 'Hide the child categories of Food' })).toHaveAttribute(
    'aria-expanded',
    'true',
  );

  // Each line opens exactly its rows: the category with its children, the period, the type.
  await expect(spending.getByRole('link', { name: 'Food' })).toHaveAttribute(
    'href',
    '/transactions?from=2025-04-01&to=2026-03-31&category=cat_food&type=expense&children=1',
  );
  await expect(spending.getByRole('link', { name: 'Restaurants' })).toHaveAttribute(
    'href',
    '/transactions?from=2025-04-01&to=2026-03-31&category=cat_rest&type=expense',
  );
  const investments = page.getByRole('region', { name: /Investments, apart/ });
  await expect(investments.getByRole('link', { name: '₹5,000' })).toHaveAttribute(
    'href',
    '/transactions?from=2025-04-01&to=2026-03-31&type=investment_out',
  );
  await expect(cells(page, 'Income by category', /^Salary/)).toHaveText(['₹1,00,000', '100%', '']);
  await expectAccessible(page, 'reports by category');

  // Last financial year holds only March's Food row.
  await page.getByLabel('Period').selectOption('last-fy');
  await expect(title(page)).toHaveText('FY 2024-25');
  await expect(cells(page, 'Spending by category', /Food ₹/)).toHaveText(['₹4,000', '100%', '']);
  await expect(page).toHaveURL(/\/reports\?period=last-fy$/);
  await expect(page.getByText('No income in this period.')).toBeVisible();
  await page.goBack();
  await expect(title(page)).toHaveText('FY 2025-26');
});

test('each drill-down opens exactly the rows of its figure, count and total equal to it', async ({
  page,
}) => {
  const countLine = page.locator('.count-line');
  await openReports(page, example);
  const spending = table(page, 'Spending by category');
  await spending.getByRole('link', { name: 'Food' }).click();
  await expect(countLine).toHaveText('2 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹10,000.00');
  await page.goBack();
  await spending.getByRole('link', { name: 'Rent' }).click();
  await expect(countLine).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹30,000.00');
  await page.goto(`${files.server().origin}/reports?view=month`);
  await cells(page, 'Income and spending by month', /^Apr 25/)
    .nth(1)
    .getByRole('link')
    .click();
  await expect(countLine).toHaveText('3 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹40,000.00');
  await page.goto(`${files.server().origin}/reports?view=tag`);
  await table(page, 'Spending by tag').getByRole('link', { name: 'Goa trip' }).click();
  await expect(countLine).toHaveText('2 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹10,000.00');
});

test('the worked example by month, with a savings rate and links per figure', async ({ page }) => {
  await openReports(page, example, '/reports?view=month');
  const april = cells(page, 'Income and spending by month', /^Apr 25/);
  await expect(april).toHaveText(['₹1,00,000', '₹40,000', '₹5,000', '₹0', '₹55,000', '55.0%']);
  await expect(cells(page, 'Income and spending by month', /^May 25/)).toHaveText([
    '₹0',
    '₹0',
    '₹0',
    '₹0',
    '₹0',
    '—',
  ]);
  await expect(table(page, 'Income and spending by month').getByRole('row')).toHaveCount(14);
  await expect(
    cells(page, 'Income and spending by month', /^Apr 25/)
      .nth(1)
      .getByRole('link'),
  ).toHaveAttribute('href', '/transactions?from=2025-04-01&to=2025-04-30&type=expense');
  await expect(page.locator('.report-chart rect.bar-expense')).toHaveCount(12);
  await expectAccessible(page, 'reports by month');

  // A custom range cuts the months to its own days and stays in the address.
  await page.getByLabel('Period').selectOption('custom');
  await page.getByLabel('From').fill('2025-03-15');
  await page.getByLabel('To').fill('2025-04-10');
  await expect(title(page)).toHaveText('15 Mar 2025 – 10 Apr 2025');
  await expect(cells(page, 'Income and spending by month', /^Mar 25/)).toHaveText([
    '₹0',
    '₹4,000',
    '₹0',
    '₹0',
    '−₹4,000',
    '—',
  ]);
  await expect(
    cells(page, 'Income and spending by month', /^Mar 25/)
      .nth(1)
      .getByRole('link'),
  ).toHaveAttribute('href', '/transactions?from=2025-03-15&to=2025-03-31&type=expense');
  // The investment of 12 April falls outside.
  await page.reload();
  await expect(title(page)).toHaveText('15 Mar 2025 – 10 Apr 2025');
  await expect(cells(page, 'Income and spending by month', /^Apr 25/)).toHaveText([
    '₹1,00,000',
    '₹40,000',
    '₹0',
    '₹0',
    '₹60,000',
    '60.0%',
  ]);
  await page.getByLabel('To').fill('2025-03-01');
  await expect(page.getByText('From must not be after To.')).toBeVisible();

  // Centuries are refused, and more than 120 months are offered their last 120.
  await page.getByLabel('From').fill('0002-04-01');
  await expect(page.getByText('From must be 1 Jan 1900 or later.')).toBeVisible();
  await page.getByLabel('From').fill('1900-01-01');
  await page.getByLabel('To').fill('2125-04-10');
  await expect(page.getByText('To must be 31 Dec 2100 or earlier.')).toBeVisible();
  await page.getByLabel('To').fill('2025-04-10');
  await expect(
    page.getByText('By month shows at most 120 months, and this range covers 1,504.'),
  ).toBeVisible();
  await expect(table(page, 'Income and spending by month')).toHaveCount(0);
  await page.getByRole('button', { name: 'Show the last 120 months' }).click();
  await expect(title(page)).toHaveText('1 May 2015 – 10 Apr 2025');
  // A heading, 120 months and the total.
  await expect(table(page, 'Income and spending by month').getByRole('row')).toHaveCount(122);
  await expect(page.getByLabel('From')).toHaveValue('2015-05-01');
});

test('by tag: a row counts under each of its tags, spelled as first written', async ({ page }) => {
  await openReports(page, example, '/reports?view=tag');
  const tags = table(page, 'Spending by tag');
  await expect(tags.getByRole('row')).toHaveText([
    /Tag/,
    /home.*₹30,000.*1/,
    /Goa trip.*₹10,000.*2/,
    /food.*₹8,000.*1/,
  ]);
  await expect(page.getByText('In this period 1 transaction has more than one tag.')).toBeVisible();
  await expect(tags.getByRole('link', { name: 'Goa trip' })).toHaveAttribute(
    'href',
    '/transactions?from=2025-04-01&to=2026-03-31&type=expense&tag=Goa+trip',
  );
  await expectAccessible(page, 'reports by tag');

  // The table as a file, through the save dialog, under the name it offers.
  await page.getByRole('button', { name: 'Export CSV of spending by tag' }).click();
  await expect(pathDialog(page, 'Save CSV').getByRole('textbox')).toHaveValue(
    'varnel-spending-by-tag-2025-04-01-to-2026-03-31.csv',
  );
  const file = join(files.server().dataDir, 'by-tag.csv');
  await answerPath(page, 'Save CSV', file);
  await expect.poll(() => (existsSync(file) ? readFileSync(file, 'utf8') : '')).not.toBe('');
  expect(readFileSync(file, 'utf8').split('\r\n')).toEqual([
    'tag,amount_inr,transactions',
    'home,30000.00,1',
    'Goa trip,10000.00,2',
    'food,8000.00,1',
    '(no tag),0.00,0',
  ]);
});

test('net worth at month ends: balances by the Accounts rule', async ({ page }) => {
  await openReports(page, example, '/reports?view=net-worth');
  await expect(title(page)).toHaveText('Last 12 months');
  const worth = table(page, 'Net worth at each month end');
  await expect(worth.getByRole('row')).toHaveCount(13);
  // Savings 1,05,000 and Card −4,000 (March's Food, April's spending paid by the transfer).
  await expect(cells(page, 'Net worth at each month end', /^30 Apr 2025/).last()).toHaveText('₹1,01,000');
  await expect(cells(page, 'Net worth at each month end', /^31 Mar 2025/).last()).toHaveText('₹46,000');
  await expect(cells(page, 'Net worth at each month end', /^31 May 2024/).last()).toHaveText('₹50,000');
  await expectAccessible(page, 'reports, net worth');
  await page.getByLabel('Months').selectOption('24');
  await expect(worth.getByRole('row')).toHaveCount(25);
});

test("net worth counts holdings, lending and a loan by their own screens' rules", async ({ page }) => {
  const owner = await book('Owner', 3_000);
  await account(owner, 'acc_o', 'Bank', 'bank', 1, { opening: 10000000 });
  // A holding: 10,000 put in on 10 March, its value typed in as 12,000 on 10 April.
  await sql(
    `INSERT INTO investment (id, book_id, name, kind, current_value_minor, value_updated_at, currency_code, created_at, updated_at)
     VALUES ('inv_o', $1, 'Index fund', 'index', 1200000, $2, 'INR', 1, 1)`,
    [owner, new Date(2025, 3, 10, 12).getTime()],
  );
  await sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id, created_at, updated_at)
     VALUES ('txn_inv_o', $1, '2025-03-10', 1000000, 'INR', 'investment_out', 'acc_o', 'inv_o', 1, 1),
            ('txn_inv_o2', $1, '2025-04-12', 300000, 'INR', 'investment_out', 'acc_o', 'inv_o', 1, 1)`,
    [owner],
  );
  // 5,000 lent on 1 February, 2,000 of it repaid on 2 April.
  await sql(
    `INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, status, created_at, updated_at)
     VALUES ('lend_o', $1, 'Asha', 'receivable', 500000, '2025-02-01', 'open', 1, 1)`,
    [owner],
  );
  await sql(
    `INSERT INTO lending_repayment (id, lending_id, date, amount_minor, created_at) VALUES ('rep_o', 'lend_o', '2025-04-02', 200000, 1)`,
  );
  // A loan of 1,20,000 over 12 months from January, one EMI recorded on 5 March.
  const terms = {
    principalMinor: 12000000,
    aprPct: 10,
    tenureMonths: 12,
    emiMinor: 1055000,
    startDate: '2025-01-01',
  };
  await sql(
    `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                       emi_minor, revolving, currency_code, status, created_at, updated_at)
     VALUES ('loan_o', $1, 'acc_o', 'Car', 'vehicle', $2, $3, $4, $5, $6, 0, 'INR', 'active', 1, 1)`,
    [owner, terms.principalMinor, terms.aprPct, terms.tenureMonths, terms.startDate, terms.emiMinor],
  );
  await sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, loan_id, created_at, updated_at)
     VALUES ('txn_emi_o', $1, '2025-03-05', 1055000, 'INR', 'expense', 'acc_o', 'loan_o', 1, 1)`,
    [owner],
  );
  // A loan of 50,000 from February whose EMI of 100 cannot repay it, and one of 20,000 closed on
  // 8 April (its last save).
  await sql(
    `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                       emi_minor, revolving, currency_code, status, created_at, updated_at)
     VALUES ('loan_bad', $1, 'acc_o', 'Bike loan', 'auto', 5000000, 12, 24, '2025-02-01', 10000, 0, 'INR', 'active', 1, 1),
            ('loan_shut', $1, 'acc_o', 'Old loan', 'personal', 2000000, 0, 10, '2024-01-01', 200000, 0, 'INR', 'closed', 1, $2)`,
    [owner, new Date(2025, 3, 8, 12).getTime()],
  );
  const schedule = await files
    .server()
    .call<Array<{ balanceAfterMinor: number }>>('generate_loan_schedule', { input: terms });
  const afterFirst = schedule[0]!.balanceAfterMinor;
  const rupees = (paise: number) =>
    `₹${new Intl.NumberFormat('en-IN', { maximumFractionDigits: 0 }).format(Math.round(paise / 100))}`;

  await openReports(page, owner, '/reports?view=net-worth');
  const at = (end: RegExp) => cells(page, 'Net worth at each month end', end);
  // Columns: accounts, investments, lent, loans, borrowed, assets, liabilities, net worth.
  // The closed loan still owes its 20,000 (no payments recorded) until its closing.
  await expect(at(/^31 Jan 2025/)).toHaveText([
    '₹1,00,000',
    '₹0',
    '₹0',
    '₹1,40,000',
    '₹0',
    '₹1,00,000',
    '₹1,40,000',
    '−₹40,000',
  ]);
  await expect(at(/^31 Mar 2025/).nth(0)).toHaveText('₹79,450');
  await expect(at(/^31 Mar 2025/).nth(1)).toHaveText('₹10,000');
  await expect(at(/^31 Mar 2025/).nth(2)).toHaveText('₹5,000');
  // The car's scheduled balance, the bike at its principal, the closed loan's 20,000.
  await expect(at(/^31 Mar 2025/).nth(3)).toHaveText(rupees(afterFirst + 5000000 + 2000000));
  // 12,000 typed on 10 April and 3,000 put in on 12 April; the closed loan counts nothing.
  await expect(at(/^30 Apr 2025/).nth(1)).toHaveText('₹15,000');
  await expect(at(/^30 Apr 2025/).nth(2)).toHaveText('₹3,000');
  await expect(at(/^30 Apr 2025/).nth(3)).toHaveText(rupees(afterFirst + 5000000));
  await expect(page.getByText('Bike loan counted at its principal: its EMI cannot repay it')).toBeVisible();
});

test('an empty book shows each view empty, and passes the accessibility check', async ({ page }) => {
  await openReports(page, empty);
  await expect(page.getByText('No spending in this period.')).toBeVisible();
  await expect(page.getByText('No income in this period.')).toBeVisible();
  await expectAccessible(page, 'reports by category, empty');
  await page.getByRole('link', { name: 'By month' }).click();
  await expect(page.getByText('No income, spending or investments in this period.')).toBeVisible();
  await expectAccessible(page, 'reports by month, empty');
  await page.getByRole('link', { name: 'By tag' }).click();
  await expect(page.getByText('No tagged spending in this period.')).toBeVisible();
  await expectAccessible(page, 'reports by tag, empty');
  await page.getByRole('link', { name: 'Net worth' }).click();
  await expect(cells(page, 'Net worth at each month end', /^30 Apr 2025/).last()).toHaveText('₹0');
  await expectAccessible(page, 'reports, net worth, empty');
});

test('one amount stored beyond exact paise is unreadable where it shows; no screen is lost', async ({
  page,
}) => {
  const broken = await book('Broken', 4_000);
  await account(broken, 'acc_broken', 'Wallet', 'cash', 1);
  await category(broken, 'cat_broken', 'Misc', 'expense');
  await spend(broken, '2025-04-02', 2 ** 60, 'expense', 'acc_broken', { category: 'cat_broken' });
  await spend(broken, '2025-04-03', 50000, 'expense', 'acc_broken', { category: 'cat_broken' });
  for (const path of ['/transactions', '/reports', '/budgets', '/']) {
    await openReports(page, broken, path);
    await expect(page.locator('.money-unreadable').first()).toHaveText('Unreadable amount');
    await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
    await expect(page.getByText('paise()', { exact: false })).toHaveCount(0);
  }
  await openReports(page, broken, '/reports');
  await expect(cells(page, 'Spending by category', /Misc/).first()).toHaveText('Unreadable amount');
});
