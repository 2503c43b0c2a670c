import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { book, transaction } = seed(files.server);
let bookId: string;
let activeBook: string | null = null;

async function openAccounts(page: Page) {
  await openShell(page, files.server(), '/settings/accounts', { activeBook });
  await expect(page.getByRole('heading', { name: 'Accounts', exact: true })).toBeVisible();
}

const BUSY_SENTENCE = 'The database is busy. Wait a moment and try again.';

/** The next write answers as a locked database would. */
async function failNextExecute(page: Page) {
  await page.route('**/ipc/db_execute', (route) => route.fulfill({ json: { error: 'database is locked' } }), {
    times: 1,
  });
}

const list = (page: Page) => page.getByRole('list', { name: 'Accounts' }).getByRole('listitem');
const card = (page: Page, name: string) => list(page).filter({ has: page.getByText(name, { exact: true }) });

async function create(page: Page, name: string, kind: string, opening: string) {
  await page.getByPlaceholder('e.g. Checking ••1234').fill(name);
  await page.getByLabel('Kind').selectOption(kind);
  await page.getByPlaceholder('Opening balance (e.g. 2500.50)').fill(opening);
  await page.getByRole('button', { name: 'Create' }).click();
}

test('without an active book the screen points to Books', async ({ page }) => {
  await openAccounts(page);
  await expect(
    page.getByText('No active book picked yet. Head over to Books and create or select one.'),
  ).toBeVisible();
  await page.getByRole('link', { name: 'Books', exact: true }).click();
  await expect(page).toHaveURL(/\/settings\/books$/);
});

test('opening balances are read like typed money, and bad ones are refused', async ({ page }) => {
  bookId = await book('Household', 1_000);
  activeBook = bookId;
  await openAccounts(page);
  await expect(page.getByText('No accounts in this book yet. Add your first one above.')).toBeVisible();

  await create(page, 'Broken', 'bank', '12abc');
  await expect(page.getByRole('alert')).toHaveText('Couldn\'t parse opening balance "12abc"');
  await create(page, 'Broken', 'bank', '−₹4,500');
  await expect(page.getByRole('alert')).toHaveText('Couldn\'t parse opening balance "−₹4,500"');
  await expect(list(page)).toHaveCount(0);

  await create(page, 'Savings', 'bank', '₹ 2,500.50');
  await expect(card(page, 'Savings').getByTestId('balance')).toHaveText('₹2,500.50');
  await expect(card(page, 'Savings').getByTestId('opening')).toHaveText('opening ₹2,501');
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(page.getByPlaceholder('e.g. Checking ••1234')).toHaveValue('');
  await expect(page.getByPlaceholder('Opening balance (e.g. 2500.50)')).toHaveValue('');

  await create(page, 'Overdraft', 'card', '-1,000');
  await expect(card(page, 'Overdraft').getByTestId('balance')).toHaveText('−₹1,000.00');
  await expect(page.getByLabel('Kind')).toHaveValue('bank');
  await create(page, 'Wallet', 'wallet', '');
  await expect(card(page, 'Wallet').getByTestId('balance')).toHaveText('₹0.00');

  const rows = await files.server().call<Array<{ name: string; o: number }>>('db_select', {
    sql: 'SELECT name, opening_balance_minor AS o FROM account ORDER BY created_at',
    params: [],
  });
  expect(rows).toEqual([
    { name: 'Savings', o: 250050 },
    { name: 'Overdraft', o: -100000 },
    { name: 'Wallet', o: 0 },
  ]);
  await expect(list(page).locator('.row-name')).toHaveText(['Wallet', 'Overdraft', 'Savings']);
});

test('the balance counts income, expenses and transfers both ways, not deleted rows', async ({ page }) => {
  const ids = await files.server().call<Array<{ id: string; name: string }>>('db_select', {
    sql: "SELECT id, name FROM account WHERE name IN ('Savings', 'Wallet')",
    params: [],
  });
  const id = (name: string) => ids.find((r) => r.name === name)?.id ?? '';
  await files.server().call('db_execute', {
    sql: 'UPDATE account SET opening_balance_minor = 1000000 WHERE id = $1',
    params: [id('Savings')],
  });
  const rows: Array<[string, number, string, string, string | null, number | null]> = [
    ['income', 50000, id('Savings'), 'a', null, null],
    ['expense', 20000, id('Savings'), 'b', null, null],
    ['transfer', 30000, id('Savings'), 'c', id('Wallet'), null],
    ['transfer', 10000, id('Wallet'), 'd', id('Savings'), null],
    ['expense', 99999, id('Savings'), 'e', null, 5],
  ];
  for (const [type, amount, account, suffix, to, deleted] of rows) {
    await transaction(bookId, {
      id: `txn_bal_${suffix}`,
      date: '2026-04-01',
      amount,
      type,
      account,
      to,
      createdAt: 1,
      deletedAt: deleted,
    });
  }
  await openAccounts(page);
  await expect(card(page, 'Savings').getByTestId('balance')).toHaveText('₹10,100.00');
  await expect(card(page, 'Savings').getByTestId('opening')).toHaveText('opening ₹10,000');
  await expect(card(page, 'Wallet').getByTestId('balance')).toHaveText('₹200.00');
});

test('archive moves an account to the end and back; rename and delete', async ({ page }) => {
  await openAccounts(page);
  await card(page, 'Wallet').getByRole('button', { name: 'Archive' }).click();
  await expect(list(page).locator('.row-name')).toHaveText(['Overdraft', 'Savings', 'Wallet']);
  await expect(card(page, 'Wallet').getByText('archived', { exact: true })).toBeVisible();
  await expect(card(page, 'Wallet').locator('.row-card')).toHaveClass(/row-card-dim/);
  await card(page, 'Wallet').getByRole('button', { name: 'Unarchive' }).click();
  await expect(list(page).locator('.row-name')).toHaveText(['Wallet', 'Overdraft', 'Savings']);
  await expect(card(page, 'Wallet').getByText('archived', { exact: true })).toHaveCount(0);

  await card(page, 'Overdraft').getByRole('button', { name: 'Rename' }).click();
  await page.getByRole('textbox', { name: 'Account name' }).fill('Gold card');
  await page.getByRole('textbox', { name: 'Account name' }).press('Enter');
  await expect(card(page, 'Gold card')).toBeVisible();

  await card(page, 'Gold card').getByRole('button', { name: 'Delete' }).click();
  const dialog = page.getByRole('dialog', { name: 'Delete account' });
  await expect(dialog).toContainText(
    'This account vanishes from your lists. Its transactions stay in the database.',
  );
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await expect(card(page, 'Gold card')).toBeVisible();
  await card(page, 'Gold card').getByRole('button', { name: 'Delete' }).click();
  // A failed delete speaks inside the dialog, which stays open for another try.
  await failNextExecute(page);
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await expect(dialog.getByRole('alert')).toHaveText(BUSY_SENTENCE);
  await expectAccessible(page, 'accounts, delete dialog with an error');
  await expect(page.getByRole('alert')).toHaveCount(1);
  await expect(dialog.getByRole('button', { name: 'Delete' })).toBeEnabled();
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(list(page).locator('.row-name')).toHaveText(['Wallet', 'Savings']);
});
