// Bank statements through the CSV wizard: files as banks write them, overlapping statements and
// the same file twice ending with each transaction once, the date-order question, saved mappings
// and category rules.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { book, account, category, transaction, select } = seed(files.server);
const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');
const fixture = (name: string) => join(FIXTURES, name);
const APRIL = 'kestrel-savings-2026-04.csv';
const MAY = 'kestrel-savings-2026-05.csv';

let bookId = '';

const wizard = (page: Page) => page.getByRole('dialog', { name: 'Import transactions from CSV' });
const summary = (page: Page) => page.locator('.data-summary');

async function openWizard(page: Page, name: string) {
  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  await page.getByRole('button', { name: 'Import CSV' }).click();
  await wizard(page).locator('input[type="file"]').setInputFiles(fixture(name));
  await expect(wizard(page).getByText(name, { exact: true })).toBeVisible();
}

const accountRows = (accountId: string) =>
  select<{ date: string; amount: number; type: string; notes: string; category: string | null }>(
    `SELECT date, amount_minor AS amount, type, notes, category_id AS category FROM transaction_
      WHERE account_id = $1 AND deleted_at IS NULL ORDER BY date, notes`,
    [accountId],
  );

test.beforeAll(async () => {
  bookId = await book('Household', 1);
  await account(bookId, 'acc_kestrel', 'Kestrel Savings', 'bank', 1);
  await account(bookId, 'acc_card', 'Lanternfly Card', 'credit_card', 2);
  await account(bookId, 'acc_tamarind', 'Tamarind Current', 'bank', 3);
  await category(bookId, 'cat_food', 'Food', 'expense');
  await category(bookId, 'cat_fun', 'Fun', 'expense');
  await category(bookId, 'cat_salary', 'Salary', 'income');
  // The user's own habit, from which a rule is learned: this shop's orders are food, mostly.
  for (const [i, cat] of ['cat_food', 'cat_food', 'cat_fun'].entries())
    await transaction(bookId, {
      id: `txn_habit${i}`,
      date: `2025-12-0${i + 1}`,
      amount: 30000,
      type: 'expense',
      account: 'acc_tamarind',
      category: cat,
      notes: `UPI/60000${i}/SWIGGY/Bengaluru`,
      createdAt: 10 + i,
    });
});

test('a statement as the bank writes it: table found, columns mapped, rules applied, mapping kept', async ({
  page,
}) => {
  await openWizard(page, APRIL);
  const w = wizard(page);
  await expect(w.getByText('10 rows · 6 columns')).toBeVisible();
  await expect(
    w.getByText(
      'Table header on line 7. Skipped as not transactions: 6 lines above the table, 4 lines below it.',
    ),
  ).toBeVisible();
  await expect(w.getByLabel('Date (YYYY-MM-DD) *')).toHaveValue('Txn Date');
  await expect(w.getByLabel('Amount (₹ or paise) *')).toHaveValue('__skip__');
  await expect(w.getByLabel('Debit / Withdrawal')).toHaveValue('Withdrawal Amt.');
  await expect(w.getByLabel('Credit / Deposit')).toHaveValue('Deposit Amt.');
  await expect(w.getByLabel('Notes')).toHaveValue('Narration');
  await expect(
    w.getByText('The Closing Balance column is a running balance and is not imported.'),
  ).toBeVisible();
  await expect(w.getByRole('group', { name: /day or the month/ })).toHaveCount(0);

  await w.getByLabel('Default account (fallback)').selectOption({ label: 'Kestrel Savings (bank)' });
  await expect(w.getByText('10 valid')).toBeVisible();
  await expect(w.getByRole('button', { name: 'Import 10 rows' })).toBeEnabled();
  // Learned from the user's own rows; a rule of the user's own for the salary.
  await expect(w.locator('.import-new tr', { hasText: 'SWIGGY' }).first()).toContainText('Food');
  await w.getByLabel('Description words').fill('NEFT * SALARY');
  await w.getByLabel('Category', { exact: true }).selectOption({ label: 'Salary' });
  await w.getByRole('button', { name: 'Add rule' }).click();
  await expect(w.locator('.import-new tr', { hasText: 'SALARY APR' })).toContainText('Salary');
  await w.getByLabel('Remember this mapping as').fill('Kestrel savings');
  await expectAccessible(page, 'statement wizard, mapped');
  await w.getByRole('button', { name: 'Import 10 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 10 transactions · 0 skipped \(already present\) · 0 failed\./,
  );

  const rows = await accountRows('acc_kestrel');
  expect(rows).toHaveLength(10);
  expect(rows[0]).toEqual({
    date: '2026-04-01',
    amount: 8500000,
    type: 'income',
    notes: 'NEFT CR-ACME LABS-SALARY APR',
    category: 'cat_salary',
  });
  expect(rows.find((r) => r.notes.includes('SWIGGY'))).toMatchObject({
    type: 'expense',
    category: 'cat_food',
  });
  expect(rows.find((r) => r.notes.startsWith('UPI/610998121'))).toMatchObject({ amount: 184250 });
});

test('the next statement overlaps: its mapping is offered, the repeats are skipped, each row ends up once', async ({
  page,
}) => {
  await openWizard(page, MAY);
  const w = wizard(page);
  await expect(w.getByRole('status').filter({ hasText: 'Using your saved mapping' })).toContainText(
    'Kestrel savings',
  );
  await expect(w.getByLabel('Default account (fallback)')).toHaveValue('acc_kestrel');
  await expect(w.getByText('9 valid')).toBeVisible();
  await expect(w.getByText('3 likely already in the book')).toBeVisible();
  const dupes = w.locator('.import-dupes tbody tr');
  await expect(dupes).toHaveCount(3);
  for (const line of [8, 9, 10]) await expect(w.getByLabel(`Skip line ${line}`)).toBeChecked();
  await expect(dupes.first()).toContainText('UPI/612400117/BIGBASKET');
  await expect(dupes.first().locator('td').nth(2)).toContainText('2026-04-28');
  // Two equal orders on one day are both new: nothing in the book matches them.
  await expect(w.locator('.import-new tr', { hasText: 'ZOMATO' })).toHaveCount(2);
  await expect(w.getByRole('button', { name: 'Import 6 rows' })).toBeEnabled();
  await expectAccessible(page, 'statement wizard, with repeats');

  // Unticking takes a row in; ticking again leaves it out.
  await w.getByLabel('Skip line 9').uncheck();
  await expect(w.getByRole('button', { name: 'Import 7 rows' })).toBeVisible();
  await w.getByLabel('Skip line 9').check();
  await w.getByRole('button', { name: 'Import 6 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 6 transactions · 3 skipped \(already present\) · 0 failed\./,
  );

  const rows = await accountRows('acc_kestrel');
  expect(rows).toHaveLength(16);
  const once = new Set(rows.map((r) => `${r.date}|${r.amount}|${r.notes}`));
  // The two equal orders on 16 May are the only rows that share a key.
  expect(once.size).toBe(15);
});

test('the same file again adds nothing', async ({ page }) => {
  await openWizard(page, MAY);
  const w = wizard(page);
  await expect(w.getByText('9 likely already in the book')).toBeVisible();
  await expect(
    w.getByText('Every row of this file is already in the book; there is nothing to import.'),
  ).toBeVisible();
  await expect(w.getByRole('button', { name: 'Import 0 rows' })).toBeDisabled();
  await expect(w.locator('.import-new')).toHaveCount(0);
  // Leaving the saved mapping maps the columns afresh and keeps the chosen account.
  await w.getByRole('button', { name: 'Map by hand instead' }).click();
  await expect(w.getByText('Using your saved mapping')).toHaveCount(0);
  await expect(w.getByLabel('Debit / Withdrawal')).toHaveValue('Withdrawal Amt.');
  await expect(w.getByText('9 likely already in the book')).toBeVisible();
  await w.getByRole('button', { name: 'Cancel' }).click();
  expect(await accountRows('acc_kestrel')).toHaveLength(16);
});

test('dates that read both ways are asked about once, with two rows shown both ways', async ({ page }) => {
  await openWizard(page, 'lanternfly-card-2026-03.csv');
  const w = wizard(page);
  const question = w.getByRole('group', {
    name: "Which comes first in this file's dates, the day or the month?",
  });
  await expect(question).toBeVisible();
  await expect(question.locator('tbody tr')).toHaveText([
    '01/03/261 Mar 20263 Jan 2026',
    '02/03/262 Mar 20263 Feb 2026',
  ]);
  await w.getByLabel('Default account (fallback)').selectOption({ label: 'Lanternfly Card (credit_card)' });
  await expect(w.getByText('Answer which comes first in the dates above to see the rows.')).toBeVisible();
  await expect(w.getByRole('button', { name: /^Import \d+ rows$/ })).toBeDisabled();
  await expectAccessible(page, 'statement wizard, date question');

  await question.getByLabel('Day first (DD/MM)').check();
  await expect(w.getByText('5 valid')).toBeVisible();
  await w.getByRole('button', { name: 'Import 5 rows' }).click();
  await expect(summary(page)).toHaveText(/Imported 5 transactions/);
  expect(await accountRows('acc_card')).toEqual([
    expect.objectContaining({ date: '2026-03-01', amount: 149900, type: 'expense' }),
    expect.objectContaining({ date: '2026-03-02', amount: 31240, type: 'expense' }),
    expect.objectContaining({ date: '2026-03-04', amount: 200000, type: 'income' }),
    expect.objectContaining({ date: '2026-03-08', amount: 64900, type: 'expense' }),
    expect.objectContaining({ date: '2026-03-11', amount: 108600, type: 'expense', category: null }),
  ]);
});

test('an import can be undone from its summary', async ({ page }) => {
  await openWizard(page, 'tamarind-current-2026-03.csv');
  const w = wizard(page);
  await expect(w.getByLabel('Amount (₹ or paise) *')).toHaveValue('Amount');
  await w.getByLabel('Default account (fallback)').selectOption({ label: 'Tamarind Current (bank)' });
  await expect(w.getByText('5 valid')).toBeVisible();
  await w.getByRole('button', { name: 'Import 5 rows' }).click();
  await expect(summary(page)).toHaveText(/Imported 5 transactions/);
  const march = async () => (await accountRows('acc_tamarind')).filter((r) => r.date.startsWith('2026-03'));
  expect((await march()).map((r) => [r.type, r.amount])).toEqual([
    ['income', 2000000],
    ['expense', 1825000],
    ['expense', 441000],
    ['income', 12500000],
    ['expense', 11800],
  ]);
  await summary(page).getByRole('button', { name: 'Undo this import' }).click();
  await expect(page.getByText('Import undone: 5 transactions removed.')).toBeVisible();
  expect(await march()).toEqual([]);
  expect(await accountRows('acc_tamarind')).toHaveLength(3);
});

test('the wizard before a file is chosen, and a file with no rows', async ({ page }) => {
  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  await page.getByRole('button', { name: 'Import CSV' }).click();
  const w = wizard(page);
  await expect(w.getByText(/A Varnel export or a bank statement as the bank gives it/)).toBeVisible();
  await expect(w.getByRole('button', { name: 'Import 0 rows' })).toBeDisabled();
  await expectAccessible(page, 'statement wizard, empty');
  await w
    .locator('input[type="file"]')
    .setInputFiles({ name: 'blank.csv', mimeType: 'text/csv', buffer: Buffer.from(',,\r\n\r\n') });
  await expect(w.getByRole('alert')).toHaveText('File is empty or has no data rows.');
});
