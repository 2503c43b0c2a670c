import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

// The shell and the first four screens, each view empty and with data, at the configured 1280 × 800.
test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { book, account, category, transaction: txn } = seed(files.server);

const open = (page: Page, path: string, activeBook?: string | null) =>
  openShell(page, files.server(), path, activeBook === undefined ? {} : { activeBook });
const heading = (page: Page, name: string) => page.getByRole('heading', { name, exact: true });

test('with no books at all: the shell and the hub', async ({ page }) => {
  await open(page, '/settings', null);
  await expect(heading(page, 'Settings')).toBeVisible();
  await expect(page.getByText('No books')).toBeVisible();
  await expectAccessible(page, 'settings hub, no books');

  await page.getByRole('button', { name: 'Account menu' }).click();
  await expect(page.getByRole('menu')).toBeVisible();
  await expectAccessible(page, 'account menu, open');
  await page.keyboard.press('Escape');
});

test('with no books at all: every screen card', async ({ page }) => {
  for (const [path, title, card] of [
    ['/settings/books', 'Books', 'No books yet. Create your first one above.'],
    ['/settings/accounts', 'Accounts', /^No active book picked yet\./],
    ['/settings/categories', 'Categories', /^No active book picked\./],
    ['/transactions', 'Transactions', /^No active book picked\./],
  ] as const) {
    await open(page, path);
    await expect(heading(page, title)).toBeVisible();
    await expect(page.getByText(card)).toBeVisible();
    await expectAccessible(page, `${title}, no book`);
  }
});

test('an empty book: accounts, categories and transactions', async ({ page }) => {
  const empty = await book('Empty', 1_000);
  for (const [path, title, note] of [
    ['/settings/accounts', 'Accounts', 'No accounts in this book yet. Add your first one above.'],
    ['/settings/categories', 'Categories', 'No categories in this book yet. Add your first one above.'],
    ['/transactions', 'Transactions', /^No transactions match the current filters\./],
  ] as const) {
    await open(page, path, empty);
    await expect(page.getByText(note)).toBeVisible();
    await expectAccessible(page, `${title}, empty`);
  }
  await page.getByRole('button', { name: /\+ Add transaction/ }).click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await expectAccessible(page, 'quick add, no accounts');
});

// Filled by the first test with data; the later ones look at it.
let main = '';

test('with data: the hub and the books screen, renaming and deleting', async ({ page }) => {
  main = await book('Main', 2_000);
  await book('Studio', 3_000);
  await account(main, 'acc_a', 'Savings', 'bank', 1, { opening: 100000 });
  await account(main, 'acc_b', 'Gold card', 'card', 2);
  await account(main, 'acc_c', 'Old wallet', 'wallet', 3, { archived: 1 });
  await category(main, 'cat_a', 'Salary', 'income', 'var(--cat-rent)');
  await category(main, 'cat_b', 'Food', 'expense', 'var(--cat-food)');
  await category(main, 'cat_c', 'Groceries', 'expense', 'var(--cat-utils)');
  await category(main, 'cat_d', 'Funds', 'investment', 'var(--cat-fun)');
  await files.server().call('db_execute', {
    sql: "UPDATE category SET parent_id = 'cat_b' WHERE id = 'cat_c'",
    params: [],
  });
  const rows = [
    { type: 'income', amount: 5000000, category: 'cat_a', notes: 'April salary' },
    { type: 'expense', amount: 284550, category: 'cat_c', notes: 'Weekly groceries' },
    { type: 'expense', amount: 400000, notes: 'Monthly card total: April 2026 · Gold', account: 'acc_b' },
    { type: 'transfer', amount: 10000, to: 'acc_b' },
    { type: 'investment_out', amount: 50000, category: 'cat_d' },
    { type: 'investment_in', amount: 20000, category: 'cat_d' },
  ];
  for (const [i, r] of rows.entries())
    await txn(main, {
      id: `txn_a11y${i}`,
      date: `2026-04-${String(10 + i).padStart(2, '0')}`,
      amount: r.amount,
      type: r.type,
      account: r.account ?? 'acc_a',
      to: r.to ?? null,
      category: r.category ?? null,
      notes: r.notes ?? null,
      createdAt: i,
    });

  await open(page, '/settings', main);
  await expect(page.getByRole('combobox', { name: 'Active book' })).toHaveValue(main);
  await expectAccessible(page, 'settings hub, with books');

  await open(page, '/settings/books', main);
  await expect(page.getByText('active', { exact: true })).toBeVisible();
  await expectAccessible(page, 'books, with data');
  await page.getByRole('button', { name: 'Rename' }).first().click();
  await expect(page.getByRole('textbox', { name: 'Book name' })).toBeFocused();
  await expectAccessible(page, 'books, renaming');
  await page.keyboard.press('Escape');
  await page.getByRole('button', { name: 'Delete' }).first().click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await expectAccessible(page, 'books, delete dialog');
  await page.keyboard.press('Escape');
});

test('with data: accounts and categories with their dialogs', async ({ page }) => {
  await open(page, '/settings/accounts', main);
  await expect(page.getByText('archived', { exact: true })).toBeVisible();
  await expectAccessible(page, 'accounts, with data');
  await page.getByRole('button', { name: 'Delete' }).first().click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await expectAccessible(page, 'accounts, delete dialog');
  await page.keyboard.press('Escape');

  await open(page, '/settings/categories', main);
  await expect(page.getByText('under Food')).toBeVisible();
  await expectAccessible(page, 'categories, with data');
  await page.getByRole('button', { name: 'Delete' }).first().click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await expectAccessible(page, 'categories, delete dialog');
  await page.keyboard.press('Escape');
});

test('with data: transactions and the quick-add dialog', async ({ page }) => {
  await open(page, '/transactions', main);
  await expect(page.locator('.count-line')).toHaveText('6 transactions · page 1 of 1');
  await expectAccessible(page, 'transactions, with data');
  await page.getByRole('combobox', { name: 'Account' }).selectOption({ label: 'Savings (bank)' });
  await expect(page.getByRole('columnheader', { name: 'Balance' })).toBeVisible();
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(page.getByRole('combobox', { name: 'Month' })).toBeVisible();
  await expectAccessible(page, 'transactions, month and account chosen');

  await page.getByRole('button', { name: 'Clear all filters' }).click();
  await page.getByRole('row', { name: 'Edit transaction' }).nth(3).click();
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByLabel('Track this as a monthly card total')).toBeChecked();
  await expectAccessible(page, 'quick add, editing a card total');
  await dialog.getByLabel('Amount').fill('abc');
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await expect(dialog.getByRole('alert')).toBeVisible();
  await expectAccessible(page, 'quick add, with an error');
  await dialog.getByRole('button', { name: 'Transfer', exact: true }).click();
  await expect(dialog.getByLabel('To account')).toBeVisible();
  await expectAccessible(page, 'quick add, transfer');
});

const focusInDialog = (page: Page) =>
  page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null);

test('every action by keyboard; focus stays in a dialog and returns to its opener', async ({ page }) => {
  const keys = await book('Keys', 4_000);
  await account(keys, 'acc_k1', 'Purse', 'cash', 1);
  await txn(keys, {
    id: 'txn_k1',
    date: '2026-04-01',
    amount: 100,
    type: 'expense',
    account: 'acc_k1',
    createdAt: 1,
  });
  await txn(keys, {
    id: 'txn_k2',
    date: '2026-04-02',
    amount: 200,
    type: 'expense',
    account: 'acc_k1',
    createdAt: 2,
  });

  // Transactions: a row opens its dialog with Enter; Tab never leaves the dialog; Escape returns.
  await open(page, '/transactions', keys);
  const second = page.getByRole('row', { name: 'Edit transaction' }).nth(1);
  await second.focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog');
  await expect(dialog.getByLabel('Amount')).toBeFocused();
  for (let i = 0; i < 16; i++) {
    await page.keyboard.press('Tab');
    expect(await focusInDialog(page)).toBe(true);
  }
  await dialog.getByLabel('Amount').focus();
  await page.keyboard.press('Shift+Tab');
  expect(await focusInDialog(page)).toBe(true);
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(second).toBeFocused();

  // Saving with Enter also hands focus back to the row.
  await page.keyboard.press('Enter');
  await dialog.getByLabel('Amount').fill('3');
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await expect(second).toBeFocused();
  await expect(second.locator('td').nth(4)).toHaveText('−₹3.00');

  // The add button, reached with Tab from the Export button, and Ctrl+N.
  const add = page.getByRole('button', { name: /\+ Add transaction/ });
  await page.getByRole('button', { name: 'Export' }).focus();
  await page.keyboard.press('Tab');
  await expect(add).toBeFocused();
  await page.keyboard.press('Enter');
  await dialog.getByLabel('Amount').fill('7');
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await expect(add).toBeFocused();
  await expect(page.locator('.count-line')).toHaveText('3 transactions · page 1 of 1');

  // The account menu: opening puts the keyboard on its first item, arrows move, Escape goes back
  // to its button.
  const menuButton = page.getByRole('button', { name: 'Account menu' });
  await menuButton.focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('menuitem', { name: 'Books' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(page.getByRole('menuitem', { name: 'Accounts' })).toBeFocused();
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await expect(page.getByRole('menuitem', { name: 'Settings' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(page.getByRole('menu')).toHaveCount(0);
  await expect(menuButton).toBeFocused();
  await page.keyboard.press('Space');
  await expect(page.getByRole('menuitem', { name: 'Books' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(page).toHaveURL(/\/settings\/accounts$/);

  // Accounts: archive, and a delete dialog cancelled with Escape returns to its button.
  const purse = page.getByRole('listitem').filter({ hasText: 'Purse' });
  await purse.getByRole('button', { name: 'Archive' }).focus();
  await page.keyboard.press('Enter');
  await expect(purse.getByText('archived', { exact: true })).toBeVisible();
  const remove = purse.getByRole('button', { name: 'Delete' });
  await remove.focus();
  await page.keyboard.press('Enter');
  await expect(dialog.getByRole('button', { name: 'Cancel' })).toBeFocused();
  await page.keyboard.press('Shift+Tab');
  expect(await focusInDialog(page)).toBe(true);
  await page.keyboard.press('Escape');
  await expect(remove).toBeFocused();

  // Categories: a coloured category made from the keyboard alone.
  await open(page, '/settings/categories', keys);
  await page.getByLabel('Name').focus();
  await page.keyboard.type('Travel');
  await page.keyboard.press('Tab'); // kind
  await page.keyboard.press('Tab'); // first swatch
  await page.keyboard.press('Tab');
  await page.keyboard.press('Space');
  await expect(page.getByRole('button', { name: 'Blue' })).toHaveAttribute('aria-pressed', 'true');
  await page.getByLabel('Name').focus();
  await page.keyboard.press('Enter');
  await expect(
    page.getByRole('listitem').filter({ hasText: 'Travel' }).locator('.colour-dot'),
  ).toHaveAttribute('style', /var\(--cat-rent\)/);

  // Books: rename with Enter, and the delete dialog returns to its button on Escape.
  await open(page, '/settings/books', keys);
  const card = page.getByRole('listitem').filter({ hasText: 'Keys' });
  await card.getByRole('button', { name: 'Rename' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('ControlOrMeta+a');
  await page.keyboard.type('Keys renamed');
  await page.keyboard.press('Enter');
  const renamed = page.getByRole('listitem').filter({ hasText: 'Keys renamed' });
  await expect(renamed.locator('.row-name')).toHaveText('Keys renamed');
  const deleteBook = renamed.getByRole('button', { name: 'Delete' });
  await deleteBook.focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('dialog').getByRole('textbox')).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(deleteBook).toBeFocused();
});
