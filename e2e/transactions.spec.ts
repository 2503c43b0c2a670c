import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Locator, type Page } from '@playwright/test';
import { parseCsv } from '../ui/frame/csv';
import { buildExportTransactions } from '../ui/frame/tables/transaction';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, select, book, account, category, transaction: txn } = seed(files.server);

let main: string;
let calendar: string;
let busy: string;
let balances: string;
let exporting: string;

test.beforeAll(async () => {
  main = await book('Main', 1_000);
  await account(main, 'acc_sav', 'Savings', 'bank', 1);
  await account(main, 'acc_wal', 'Wallet', 'cash', 2);
  await account(main, 'acc_card', 'Card', 'card', 3);
  await account(main, 'acc_old', 'Old', 'bank', 4, { archived: 1 });
  await category(main, 'cat_groc', 'Groceries', 'expense', 'var(--cat-food)');
  await category(main, 'cat_sal', 'Salary', 'income');
  await category(main, 'cat_fund', 'Funds', 'investment');

  calendar = await book('Calendar', 2_000);
  await account(calendar, 'acc_cal', 'Cash', 'cash', 1);
  for (const [i, date] of ['2028-01-31', '2028-02-01', '2028-02-29', '2028-03-01'].entries())
    await txn(calendar, {
      id: `txn_cal${i}`,
      date,
      amount: 100,
      type: 'expense',
      account: 'acc_cal',
      createdAt: i,
    });

  busy = await book('Busy', 3_000);
  await account(busy, 'acc_b1', 'One', 'bank', 1);
  await account(busy, 'acc_b2', 'Two', 'bank', 2);
  // 250 rows over January to March 2026, alternating expense and income, and two accounts.
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 249)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, created_at, updated_at)
     SELECT printf('txn_busy%03d', i), $1, printf('2026-%02d-10', 1 + i % 3), 100 + i, 'INR',
            CASE i % 2 WHEN 0 THEN 'expense' ELSE 'income' END,
            CASE i % 5 WHEN 0 THEN 'acc_b2' ELSE 'acc_b1' END, i, i FROM n`,
    [busy],
  );

  balances = await book('Balances', 4_000);
  await account(balances, 'acc_s', 'Savings', 'bank', 1, { opening: 100000 });
  await account(balances, 'acc_w', 'Wallet', 'cash', 2, { opening: 500 });
  await txn(balances, {
    id: 'txn_w1',
    date: '2026-04-01',
    amount: 100,
    type: 'expense',
    account: 'acc_w',
    createdAt: 1,
  });
  await txn(balances, {
    id: 'txn_in',
    date: '2026-04-02',
    amount: 1000,
    type: 'transfer',
    account: 'acc_s',
    to: 'acc_w',
    createdAt: 2,
  });
  await txn(balances, {
    id: 'txn_w2',
    date: '2026-04-03',
    amount: 300,
    type: 'income',
    account: 'acc_w',
    createdAt: 3,
  });

  exporting = await book('Export', 5_000);
  await account(exporting, 'acc_x', 'Gold card', 'card', 1);
  await category(exporting, 'cat_x1', 'Groceries', 'expense');
  await category(exporting, 'cat_x2', 'Dining', 'expense');
  await txn(exporting, {
    id: 'txn_x1',
    date: '2026-04-03',
    amount: 284500,
    type: 'expense',
    account: 'acc_x',
    category: 'cat_x1',
    notes: 'Veg, fruit',
    tags: 'food',
    createdAt: 1,
  });
  await txn(exporting, {
    id: 'txn_x2',
    date: '2026-04-20',
    amount: 5,
    type: 'expense',
    account: 'acc_x',
    category: 'cat_x1',
    notes: 'Lunch "team treat"',
    createdAt: 2,
  });
  await txn(exporting, {
    id: 'txn_x3',
    date: '2026-04-21',
    amount: 700,
    type: 'expense',
    account: 'acc_x',
    category: 'cat_x2',
    createdAt: 3,
  });
  await txn(exporting, {
    id: 'txn_x4',
    date: '2026-05-01',
    amount: 900,
    type: 'expense',
    account: 'acc_x',
    category: 'cat_x1',
    createdAt: 4,
  });
});

async function openTransactions(page: Page, bookId: string) {
  await openShell(page, files.server(), '/transactions', { activeBook: bookId });
  await expect(page.getByRole('heading', { name: 'Transactions', exact: true })).toBeVisible();
  await expect(page.locator('.count-line')).toHaveText(/^\d+ transactions? · page \d+ of \d+$/);
}

const rows = (page: Page) => page.getByRole('row', { name: 'Edit transaction' });
const countLine = (page: Page) => page.locator('.count-line');
const dialog = (page: Page) => page.getByRole('dialog');
const cells = (row: Locator) => row.locator('td');

async function fillForm(
  page: Page,
  f: {
    type?: string;
    amount?: string;
    date?: string;
    account?: string;
    to?: string;
    category?: string;
    notes?: string;
  },
) {
  const d = dialog(page);
  if (f.type) await d.getByRole('button', { name: f.type, exact: true }).click();
  if (f.amount !== undefined) await d.getByLabel('Amount').fill(f.amount);
  if (f.date) await d.getByLabel('Date').fill(f.date);
  if (f.account) await d.getByLabel(/^(From account|Account)$/).selectOption({ label: f.account });
  if (f.to) await d.getByLabel('To account').selectOption({ label: f.to });
  if (f.category) await d.getByLabel('Category').selectOption({ label: f.category });
  if (f.notes !== undefined) await d.getByLabel('Notes').fill(f.notes);
}

test('add, check, edit and delete transactions of every type', async ({ page }) => {
  await openTransactions(page, main);
  await expect(page.getByText(/^No transactions match the current filters\./)).toBeVisible();
  await expect(countLine(page)).toHaveText('0 transactions · page 1 of 1');

  await page.getByRole('button', { name: /\+ Add transaction/ }).click();
  const d = dialog(page);
  await expect(d.getByText('Add transaction')).toBeVisible();
  await expect(d.getByLabel('Amount')).toBeFocused();
  await expect(d.getByRole('button', { name: 'Expense', exact: true })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  await expect(d.getByLabel('Account').locator('option')).toHaveText([
    'Pick an account…',
    'Card (card)',
    'Wallet (cash)',
    'Savings (bank)',
  ]);
  await expect(d.getByLabel('Account')).toHaveValue('acc_card');
  await expect(d.getByLabel('Category').locator('option')).toHaveText(['(no category)', 'Groceries']);

  const save = d.getByRole('button', { name: 'Save', exact: true });
  for (const [amount, message] of [
    ['', 'Enter an amount.'],
    ['0', 'Amount must be a positive number; got "0".'],
    ['-5', 'Amount must be a positive number; got "-5".'],
    ['abc', 'Amount must be a positive number; got "abc".'],
    ['0.004', 'Amount must be a positive number; got "0.004".'],
  ] as const) {
    await d.getByLabel('Amount').fill(amount);
    await save.click();
    await expect(d.getByRole('alert')).toHaveText(message);
  }
  await fillForm(page, { amount: '5' });
  await d.getByLabel('Date').fill('');
  await save.click();
  await expect(d.getByRole('alert')).toHaveText('Pick a date.');
  await d.getByLabel('Account').selectOption({ label: 'Pick an account…' });
  await save.click();
  await expect(d.getByRole('alert')).toHaveText('Pick an account.');

  await fillForm(page, { type: 'Transfer', account: 'Savings (bank)', amount: '10' });
  await expect(d.getByLabel('To account').locator('option')).toHaveText([
    'Pick a destination…',
    'Card (card)',
    'Wallet (cash)',
  ]);
  await save.click();
  await expect(d.getByRole('alert')).toHaveText('Pick a destination account for the transfer.');
  await fillForm(page, { to: 'Wallet (cash)' });
  await fillForm(page, { account: 'Wallet (cash)' });
  await save.click();
  await expect(d.getByRole('alert')).toHaveText('Source and destination accounts must differ.');
  await fillForm(page, { account: 'Savings (bank)', to: 'Wallet (cash)', date: '2026-04-02', notes: '  ' });
  await save.click();
  await expect(d).toHaveCount(0);

  const adds = [
    {
      type: 'Expense',
      amount: '₹2,845.50',
      account: 'Card (card)',
      category: 'Groceries',
      notes: 'Weekly groceries',
      date: '2026-04-05',
    },
    { type: 'Income', amount: '50000', account: 'Savings (bank)', category: 'Salary', date: '2026-04-01' },
    { type: 'Invest', amount: '500', account: 'Savings (bank)', category: 'Funds', date: '2026-04-03' },
    { type: 'Withdraw', amount: '200', account: 'Savings (bank)', category: 'Funds', date: '2026-04-04' },
  ];
  for (const add of adds) {
    await page.getByRole('button', { name: /\+ Add transaction/ }).click();
    await fillForm(page, add);
    await dialog(page)
      .getByLabel('Tags')
      .fill(add.type === 'Expense' ? 'food; weekly' : '');
    await dialog(page).getByRole('button', { name: 'Save', exact: true }).click();
    await expect(dialog(page)).toHaveCount(0);
  }
  await expect(countLine(page)).toHaveText('5 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText(/^Total [−₹]/);
  // Transfers alone move nothing in or out of the book: no figure, not ₹0.00.
  await page.getByRole('combobox', { name: 'Type' }).selectOption({ label: 'transfer' });
  await expect(countLine(page)).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total —');
  await page.getByRole('combobox', { name: 'Type' }).selectOption({ label: 'All types' });
  await expect(countLine(page)).toHaveText('5 transactions · page 1 of 1');
  const expected = [
    // The notes, then the row's tags as chips.
    ['05 Apr 26', 'expense', 'Groceries', 'Card', '−₹2,845.50', 'Weekly groceriesfoodweekly'],
    ['04 Apr 26', 'withdraw', 'Funds', 'Savings', '+₹200.00', '—'],
    ['03 Apr 26', 'invest', 'Funds', 'Savings', '−₹500.00', '—'],
    ['02 Apr 26', 'transfer', '—', 'Savings', '₹10.00', '—'],
    ['01 Apr 26', 'income', 'Salary', 'Savings', '+₹50,000.00', '—'],
  ];
  for (const [i, cellsText] of expected.entries())
    await expect(cells(rows(page).nth(i))).toHaveText(cellsText);
  const stored = await select<{
    type: string;
    a: number;
    c: string | null;
    to: string | null;
    n: string | null;
    t: string | null;
  }>(
    `SELECT type, amount_minor AS a, category_id AS c, transfer_account_id AS "to", notes AS n, tags AS t
       FROM transaction_ WHERE book_id = $1 ORDER BY date`,
    [main],
  );
  expect(stored).toEqual([
    { type: 'income', a: 5000000, c: 'cat_sal', to: null, n: null, t: null },
    { type: 'transfer', a: 1000, c: null, to: 'acc_wal', n: null, t: null },
    { type: 'investment_out', a: 50000, c: 'cat_fund', to: null, n: null, t: null },
    { type: 'investment_in', a: 20000, c: 'cat_fund', to: null, n: null, t: null },
    { type: 'expense', a: 284550, c: 'cat_groc', to: null, n: 'Weekly groceries', t: 'food; weekly' },
  ]);

  // Edit the income with the keyboard: focus the row, Enter.
  await rows(page).nth(4).focus();
  await page.keyboard.press('Enter');
  await expect(d.getByText('Edit transaction')).toBeVisible();
  await expect(d.getByLabel('Amount')).toHaveValue('50000.00');
  await expect(d.getByRole('button', { name: 'Income', exact: true })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  await fillForm(page, { amount: '60,000' });
  await d.getByRole('button', { name: 'Save changes' }).click();
  await expect(d).toHaveCount(0);
  await expect(cells(rows(page).nth(4)).nth(4)).toHaveText('+₹60,000.00');

  // Delete the expense, after saying no once.
  await rows(page).first().click();
  page.once('dialog', (box) => {
    expect(box.message()).toBe('Soft-delete this transaction? It vanishes from lists but stays in the DB.');
    void box.dismiss();
  });
  await d.getByRole('button', { name: 'Delete' }).click();
  await expect(d).toBeVisible();
  page.once('dialog', (box) => void box.accept());
  await d.getByRole('button', { name: 'Delete' }).click();
  await expect(d).toHaveCount(0);
  await expect(countLine(page)).toHaveText('4 transactions · page 1 of 1');
  const [gone] = await select<{ d: number | null }>(
    'SELECT deleted_at AS d FROM transaction_ WHERE amount_minor = 284550',
  );
  expect(gone?.d).not.toBeNull();
});

test('a double click on Save writes one row; Escape, × and the backdrop close without saving', async ({
  page,
}) => {
  await openTransactions(page, main);
  const before = await select<{ c: number }>('SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1', [
    main,
  ]);
  await page.getByRole('button', { name: /\+ Add transaction/ }).click();
  await fillForm(page, { amount: '1', notes: 'once' });
  await dialog(page).getByRole('button', { name: 'Save', exact: true }).dblclick();
  await expect(dialog(page)).toHaveCount(0);
  const after = await select<{ c: number }>('SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1', [
    main,
  ]);
  expect(after[0]?.c).toBe((before[0]?.c ?? 0) + 1);

  for (const close of [
    () => page.keyboard.press('Escape'),
    () => dialog(page).getByRole('button', { name: 'Close' }).click(),
    () => dialog(page).getByRole('button', { name: 'Cancel' }).click(),
    () => page.mouse.click(5, 5),
  ]) {
    await page.keyboard.press('Control+n');
    await fillForm(page, { amount: '3' });
    await close();
    await expect(dialog(page)).toHaveCount(0);
  }
  const end = await select<{ c: number }>('SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1', [
    main,
  ]);
  expect(end[0]?.c).toBe(after[0]?.c);
});

test('Ctrl+N opens the dialog except while a field has the keyboard', async ({ page }) => {
  await openTransactions(page, main);
  await page.keyboard.press('Control+N');
  await expect(dialog(page).getByText('Add transaction')).toBeVisible();
  await page.keyboard.press('Escape');
  await page.getByRole('combobox', { name: 'Account' }).focus();
  await page.keyboard.press('Control+n');
  await page.waitForTimeout(200); // nothing should appear; give a wrong handler time to show it
  await expect(dialog(page)).toHaveCount(0);
});

test('the monthly card total pins the month end and names the month', async ({ page }) => {
  await openTransactions(page, main);
  await page.keyboard.press('Control+n');
  const d = dialog(page);
  await fillForm(page, { amount: '4,000', date: '2026-04-10', notes: 'Gold card' });
  const box = d.getByLabel('Track this as a monthly card total');
  await box.check();
  await expect(d.getByLabel('Date')).toHaveValue('2026-04-30');
  await expect(d.getByLabel('Notes')).toHaveValue('Monthly card total: April 2026 · Gold card');
  await expect(d.getByText(/^Adds one editable expense for the whole month\./)).toBeVisible();
  await d.getByLabel('Date').fill('2026-05-03');
  await expect(d.getByLabel('Date')).toHaveValue('2026-05-31');
  await expect(d.getByLabel('Notes')).toHaveValue('Monthly card total: May 2026 · Gold card');
  await box.uncheck();
  await expect(d.getByLabel('Notes')).toHaveValue('Gold card');
  await box.check();
  await d.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(d).toHaveCount(0);
  const row = rows(page).filter({ hasText: 'Monthly card total: May 2026 · Gold card' });
  await expect(cells(row).nth(1)).toHaveText('expensecard month');

  // Switching to Income unticks the box but keeps the prefix, so the chip stays.
  await row.click();
  await expect(box).toBeChecked();
  await d.getByRole('button', { name: 'Income', exact: true }).click();
  await expect(box).toHaveCount(0);
  await expect(d.getByLabel('Notes')).toHaveValue('Monthly card total: May 2026 · Gold card');
  await d.getByRole('button', { name: 'Save changes' }).click();
  await expect(cells(row).nth(1)).toHaveText('incomecard month');
});

test('month stepping wraps years, and a leap February holds its 29th', async ({ page }) => {
  await page.clock.setFixedTime(new Date(2026, 0, 15, 10, 0));
  await openTransactions(page, calendar);
  await expect(page.locator('.all-time')).toHaveText('All time');
  await expect(countLine(page)).toHaveText('4 transactions · page 1 of 1');
  await page.getByRole('button', { name: 'Previous month' }).click();
  const month = page.getByRole('combobox', { name: 'Month' });
  const year = page.getByRole('combobox', { name: 'Year' });
  await expect(month).toHaveValue('12');
  await expect(year).toHaveValue('2025');
  await expect(year.locator('option')).toHaveCount(11);
  await expect(year.locator('option').first()).toHaveText('2020');
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(month).toHaveValue('1');
  await expect(year).toHaveValue('2026');
  await month.selectOption({ label: 'December' });
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(month).toHaveValue('1');
  await expect(year).toHaveValue('2027');

  await year.selectOption('2028');
  await month.selectOption({ label: 'February' });
  await expect(countLine(page)).toHaveText('2 transactions · page 1 of 1');
  await expect(rows(page).locator('td:first-child')).toHaveText(['29 Feb 28', '01 Feb 28']);

  await page.getByRole('button', { name: 'All time' }).click();
  await expect(page.locator('.all-time')).toHaveText('All time');
  await expect(countLine(page)).toHaveText('4 transactions · page 1 of 1');
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(month).toHaveValue('2');
  await page.getByRole('button', { name: 'Clear all filters' }).click();
  await expect(month).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Clear all filters' })).toHaveCount(0);
});

test('filters and paging over 250 rows', async ({ page }) => {
  await openTransactions(page, busy);
  await expect(countLine(page)).toHaveText('250 transactions · page 1 of 3');
  await expect(rows(page)).toHaveCount(100);
  const previous = page.getByRole('button', { name: '← Previous' });
  const next = page.getByRole('button', { name: 'Next →' });
  await expect(previous).toBeDisabled();
  await next.click();
  await expect(countLine(page)).toHaveText('250 transactions · page 2 of 3');
  await next.click();
  await expect(countLine(page)).toHaveText('250 transactions · page 3 of 3');
  await expect(next).toBeDisabled();
  await expect(rows(page)).toHaveCount(50);
  await expect(page.getByRole('navigation', { name: 'Pages' })).toContainText('page 3 of 3');

  // Any filter change goes back to the first page.
  await page.getByRole('combobox', { name: 'Type' }).selectOption({ label: 'expense' });
  await expect(countLine(page)).toHaveText('125 transactions · page 1 of 2');
  await next.click();
  await expect(countLine(page)).toHaveText('125 transactions · page 2 of 2');
  await page.getByRole('button', { name: 'Next month' }).click();
  await page.getByRole('combobox', { name: 'Year' }).selectOption('2026');
  await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'January' });
  // i % 6 == 0 for i in 0..249: 42 rows; no pager for one page.
  await expect(countLine(page)).toHaveText('42 transactions · page 1 of 1');
  await expect(page.getByRole('navigation', { name: 'Pages' })).toHaveCount(0);
  await page.getByRole('combobox', { name: 'Account' }).selectOption({ label: 'Two (bank)' });
  // i % 30 == 0: 9 rows.
  await expect(countLine(page)).toHaveText('9 transactions · page 1 of 1');
  await expect(page.getByRole('combobox', { name: 'Type' }).locator('option')).toHaveText([
    'All types',
    'income',
    'expense',
    'transfer',
    'inv in',
    'sip / inv',
  ]);
});

test('the running balance counts transfers into the filtered account', async ({ page }) => {
  await openTransactions(page, balances);
  await expect(page.getByRole('columnheader', { name: 'Balance' })).toHaveCount(0);
  await page.getByRole('combobox', { name: 'Account' }).selectOption({ label: 'Wallet (cash)' });
  await expect(page.getByRole('columnheader', { name: 'Balance' })).toBeVisible();
  await expect(countLine(page)).toHaveText('2 transactions · page 1 of 1');
  // The transfer in is not listed, but the later row's balance includes it.
  await expect(rows(page).locator('td:nth-child(6)')).toHaveText(['₹17.00', '₹4.00']);
  await page.getByRole('combobox', { name: 'Account' }).selectOption({ label: 'Savings (bank)' });
  await expect(rows(page).locator('td:nth-child(6)')).toHaveText(['₹990.00']);
});

test('export writes the filtered rows as the exact CSV bytes', async ({ page }) => {
  await openTransactions(page, exporting);
  await page.getByRole('button', { name: 'Next month' }).click();
  await page.getByRole('combobox', { name: 'Year' }).selectOption('2026');
  await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'April' });
  await page.getByRole('combobox', { name: 'Category' }).selectOption({ label: 'Groceries' });
  await expect(countLine(page)).toHaveText('2 transactions · page 1 of 1');

  await page.getByRole('button', { name: 'Export' }).click();
  const path = page.getByRole('dialog', { name: 'Save CSV' }).getByRole('textbox');
  await expect(path).toHaveValue(/^varnel-transactions-\d{8}-\d{4}\.csv$/);
  const file = join(files.server().dataDir, 'april-groceries.csv');
  await path.fill(file);
  await page.getByRole('dialog', { name: 'Save CSV' }).getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('button', { name: 'Export' })).toBeEnabled();
  await expect.poll(() => readFileSync(file, 'utf8').length).toBeGreaterThan(0);
  expect(readFileSync(file, 'utf8')).toBe(
    [
      'id,date,type,amount_paise,amount_inr,currency,account_id,account_name,account_kind,category_id,category_name,category_kind,transfer_account_id,loan_id,investment_id,recurrence_id,notes,tags',
      'txn_x2,2026-04-20,expense,5,0.05,INR,acc_x,Gold card,card,cat_x1,Groceries,expense,,,,,"Lunch ""team treat""",',
      'txn_x1,2026-04-03,expense,284500,2845.00,INR,acc_x,Gold card,card,cat_x1,Groceries,expense,,,,,"Veg, fruit",food',
    ].join('\r\n'),
  );
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test("what the back end exports, the page's reader reads back field for field", async () => {
  const awkward = ['"', ',', '\r', '\n', '\r\n', '""', ' lead and trail ', '₹ é \u3000', 'a,"b"\r\nc', ''];
  const bookId = await book('Awkward', 10_000);
  await account(bookId, 'acc_aw', 'Wallet, "daily"\r\nline', 'cash', 1);
  await category(bookId, 'cat_aw', 'Food "out", late', 'expense');
  for (const [i, text] of awkward.entries())
    await txn(bookId, {
      id: `txn_aw${i}`,
      date: `2026-01-${String(10 + i).padStart(2, '0')}`,
      amount: 100 * i + 7,
      type: 'expense',
      account: 'acc_aw',
      category: i % 2 === 0 ? 'cat_aw' : null,
      notes: text,
      tags: i % 3 === 0 ? null : `${text};x`,
      createdAt: i,
    });
  const file = join(files.server().dataDir, 'awkward.csv');
  await files.server().call('export_transactions_csv', {
    path: file,
    ...buildExportTransactions(bookId, {}),
    accounts: [{ id: 'acc_aw', name: 'Wallet, "daily"\r\nline', kind: 'cash' }],
    categories: [{ id: 'cat_aw', name: 'Food "out", late', kind: 'expense' }],
  });
  const read = parseCsv(readFileSync(file, 'utf8'));
  const expected = awkward
    .map((text, i) => ({
      id: `txn_aw${i}`,
      date: `2026-01-${String(10 + i).padStart(2, '0')}`,
      type: 'expense',
      amount_paise: String(100 * i + 7),
      amount_inr: `${i}.07`,
      currency: 'INR',
      account_id: 'acc_aw',
      account_name: 'Wallet, "daily"\r\nline',
      account_kind: 'cash',
      category_id: i % 2 === 0 ? 'cat_aw' : '',
      category_name: i % 2 === 0 ? 'Food "out", late' : '',
      category_kind: i % 2 === 0 ? 'expense' : '',
      transfer_account_id: '',
      loan_id: '',
      investment_id: '',
      recurrence_id: '',
      notes: text,
      tags: i % 3 === 0 ? '' : `${text};x`,
    }))
    .reverse();
  expect(read).toEqual(expected);
});

test('"+ Add transaction" pressed before the first load still starts on the first offered account', async ({
  page,
}) => {
  // Hold every read back, so the dialog opens before the accounts have arrived.
  let hold = true;
  await page.route('**/ipc/db_select', async (route) => {
    if (hold) await new Promise((resolve) => setTimeout(resolve, 1_500));
    await route.continue();
  });
  await openShell(page, files.server(), '/transactions', { activeBook: main });
  await page.getByRole('button', { name: /\+ Add transaction/ }).click();
  const d = dialog(page);
  await expect(d.getByLabel('Account')).toHaveValue('');
  hold = false;
  await expect(d.getByLabel('Account')).toHaveValue('acc_card');
  await expect(d.getByLabel('Account').locator('option')).toHaveText([
    'Pick an account…',
    'Card (card)',
    'Wallet (cash)',
    'Savings (bank)',
  ]);
  await page.keyboard.press('Escape');
  // The dialog's own reads (the book's tags) may still be held: let them finish first.
  await page.unrouteAll({ behavior: 'wait' });
});

test('a card-total prefix on an income row does not pin its date', async ({ page }) => {
  await txn(main, {
    id: 'txn_prefixed_income',
    date: '2026-04-30',
    amount: 700000,
    type: 'income',
    account: 'acc_sav',
    notes: 'Monthly card total: April 2026 · refund',
    createdAt: 50,
  });
  await openTransactions(page, main);
  await rows(page).filter({ hasText: 'Monthly card total: April 2026 · refund' }).click();
  const d = dialog(page);
  await expect(d.getByRole('button', { name: 'Income', exact: true })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  await expect(d.getByLabel('Track this as a monthly card total')).toHaveCount(0);
  await d.getByLabel('Date').fill('2026-05-10');
  await expect(d.getByLabel('Date')).toHaveValue('2026-05-10');
  await d.getByRole('button', { name: 'Save changes' }).click();
  await expect(d).toHaveCount(0);
  const [stored] = await select<{ date: string; notes: string }>(
    'SELECT date, notes FROM transaction_ WHERE id = $1',
    ['txn_prefixed_income'],
  );
  expect(stored).toEqual({ date: '2026-05-10', notes: 'Monthly card total: April 2026 · refund' });
});

test('deleting the only row of the last page moves to the new last page', async ({ page }) => {
  const pages = await book('Pages', 6_000);
  await account(pages, 'acc_p', 'Purse', 'cash', 1);
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, created_at, updated_at)
     SELECT printf('txn_page%03d', i), $1, '2026-04-10', 100 + i, 'INR', 'expense', 'acc_p', i, i FROM n`,
    [pages],
  );
  await openTransactions(page, pages);
  await expect(countLine(page)).toHaveText('201 transactions · page 1 of 3');
  await page.getByRole('button', { name: 'Next →' }).click();
  await page.getByRole('button', { name: 'Next →' }).click();
  await expect(countLine(page)).toHaveText('201 transactions · page 3 of 3');
  await expect(rows(page)).toHaveCount(1);

  await rows(page).first().click();
  page.once('dialog', (box) => void box.accept());
  await dialog(page).getByRole('button', { name: 'Delete' }).click();
  await expect(dialog(page)).toHaveCount(0);
  await expect(countLine(page)).toHaveText('200 transactions · page 2 of 2');
  await expect(page.getByRole('navigation', { name: 'Pages' })).toContainText('page 2 of 2');
  await expect(rows(page)).toHaveCount(100);
  await expect(page.getByText(/^No transactions match the current filters\./)).toHaveCount(0);
  await expectAccessible(page, 'transactions, with the pager');
});

test('deleting from the dialog hands the keyboard to the next row, the previous one, then the add button', async ({
  page,
}) => {
  const kept = await book('Focus', 9_000);
  await account(kept, 'acc_focus', 'Purse', 'cash', 1);
  for (const i of [1, 2, 3])
    await txn(kept, {
      id: `txn_focus${i}`,
      date: `2026-04-0${i}`,
      amount: 100 * i,
      type: 'expense',
      account: 'acc_focus',
      createdAt: i,
    });
  await openTransactions(page, kept);
  const amounts = () => rows(page).locator('td:nth-child(5)');
  await expect(amounts()).toHaveText(['−₹3.00', '−₹2.00', '−₹1.00']);
  const deleteByKeyboard = async (row: Locator) => {
    await row.focus();
    await page.keyboard.press('Enter');
    page.once('dialog', (box) => void box.accept());
    await dialog(page).getByRole('button', { name: 'Delete' }).focus();
    await page.keyboard.press('Enter');
    await expect(dialog(page)).toHaveCount(0);
  };

  await deleteByKeyboard(rows(page).first());
  await expect(amounts()).toHaveText(['−₹2.00', '−₹1.00']);
  await expect(rows(page).first()).toBeFocused();
  await deleteByKeyboard(rows(page).last());
  await expect(amounts()).toHaveText(['−₹2.00']);
  await expect(rows(page).first()).toBeFocused();
  await deleteByKeyboard(rows(page).first());
  await expect(rows(page)).toHaveCount(0);
  await expect(page.getByRole('button', { name: /\+ Add transaction/ })).toBeFocused();
});

test('choosing a month while on page 3 returns to page 1', async ({ page }) => {
  const months = await book('Months', 7_000);
  await account(months, 'acc_m', 'Purse', 'cash', 1);
  // 250 rows in April 2026 and 10 in March.
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 259)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, created_at, updated_at)
     SELECT printf('txn_month%03d', i), $1, CASE WHEN i < 250 THEN '2026-04-10' ELSE '2026-03-10' END,
            100 + i, 'INR', 'expense', 'acc_m', i, i FROM n`,
    [months],
  );
  await page.clock.setFixedTime(new Date(2026, 2, 15, 10, 0));
  await openTransactions(page, months);
  await page.getByRole('button', { name: 'Next →' }).click();
  await page.getByRole('button', { name: 'Next →' }).click();
  await expect(countLine(page)).toHaveText('260 transactions · page 3 of 3');
  // "→" from all time chooses the month after March 2026.
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(page.getByRole('combobox', { name: 'Month' })).toHaveValue('4');
  await expect(countLine(page)).toHaveText('250 transactions · page 1 of 3');
  await expect(rows(page)).toHaveCount(100);
  await page.getByRole('button', { name: 'Next →' }).click();
  await page.getByRole('button', { name: 'Next →' }).click();
  await expect(countLine(page)).toHaveText('250 transactions · page 3 of 3');
  await page.getByRole('combobox', { name: 'Month' }).selectOption({ label: 'March' });
  await expect(countLine(page)).toHaveText('10 transactions · page 1 of 1');
});

test('editing an investment contribution keeps its investment link', async ({ page }) => {
  const funds = await book('Funds', 8_000);
  await account(funds, 'acc_f', 'Broker', 'bank', 1);
  await sql(
    `INSERT INTO investment (id, book_id, name, kind, current_value_minor, created_at, updated_at)
     VALUES ('inv_idx', $1, 'Index fund', 'mutual_fund', 0, 1, 1)`,
    [funds],
  );
  await sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id,
       created_at, updated_at)
     VALUES ('txn_sip', $1, '2026-04-05', 500000, 'INR', 'investment_out', 'acc_f', 'inv_idx', 1, 1)`,
    [funds],
  );
  await openTransactions(page, funds);
  await rows(page).first().click();
  await fillForm(page, { amount: '6000', notes: 'April SIP' });
  await dialog(page).getByRole('button', { name: 'Save changes' }).click();
  await expect(dialog(page)).toHaveCount(0);
  const [stored] = await select<{ a: number; inv: string | null; n: string }>(
    'SELECT amount_minor AS a, investment_id AS inv, notes AS n FROM transaction_ WHERE id = $1',
    ['txn_sip'],
  );
  expect(stored).toEqual({ a: 600000, inv: 'inv_idx', n: 'April SIP' });
});
