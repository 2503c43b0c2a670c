import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { answerPath, openShell, pathDialog, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { book, account, category, transaction, sql, select } = seed(files.server);

let activeBook: string | null = null;

async function openData(page: Page) {
  await openShell(page, files.server(), '/settings/data', { activeBook });
  await expect(page.getByRole('heading', { name: 'Import & export', exact: true })).toBeVisible();
}

/** Loads the page again, as after a change made behind its back. */
async function reload(page: Page) {
  await page.reload();
  await expect(page.getByRole('heading', { name: 'Import & export', exact: true })).toBeVisible();
}

const wizard = (page: Page) => page.getByRole('dialog', { name: 'Import transactions from CSV' });
const backupDialog = (page: Page) => page.locator('.backup-modal');
const summary = (page: Page) => page.locator('.data-summary');
const path = (name: string) => join(files.server().dataDir, name);

/** Opens the wizard and chooses a file written from `text`. */
async function chooseCsv(page: Page, name: string, text: string) {
  const file = path(name);
  writeFileSync(file, text);
  await page.getByRole('button', { name: 'Import CSV' }).click();
  await expect(wizard(page)).toBeVisible();
  await wizard(page).locator('input[type="file"]').setInputFiles(file);
  await expect(wizard(page).getByText(name, { exact: true })).toBeVisible();
}

const liveCount = async (bookId: string) =>
  (
    await select<{ c: number }>(
      'SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL',
      [bookId],
    )
  )[0]?.c;

test('without an active book the screen offers neither CSV nor backup actions', async ({ page }) => {
  await openData(page);
  await expect(page.getByText('No active book picked. Pick or create one in Books first.')).toBeVisible();
  await expect(page.getByRole('link', { name: 'Books' })).toHaveAttribute('href', '/settings/books');
  await expect(page.getByRole('button')).not.toContainText(['Export CSV']);
  await expect(page.getByRole('button', { name: 'Back up everything' })).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Import CSV' })).toHaveCount(0);
  await expectAccessible(page, 'data settings, no book');
});

test('an export of the book reads back as all skipped, and restores deleted rows', async ({ page }) => {
  activeBook = await book('Personal Book', 1_000);
  await account(activeBook, 'acc_bank', 'HDFC', 'bank', 1);
  await category(activeBook, 'cat_food', 'Food', 'expense');
  await openData(page);
  await expect(page.getByText('Currently 0 transactions.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Export CSV' })).toBeDisabled();
  await expectAccessible(page, 'data settings, empty book');

  const rows = [
    { id: 'txn_a', date: '2026-04-01', amount: 284500, type: 'income', notes: 'Salary, April' },
    { id: 'txn_b', date: '2026-04-02', amount: 5, type: 'expense', notes: 'say "hi"' },
    { id: 'txn_c', date: '2026-04-03', amount: 120000, type: 'expense', notes: null },
  ];
  for (const [i, r] of rows.entries())
    await transaction(activeBook, { ...r, account: 'acc_bank', category: 'cat_food', createdAt: 10 + i });
  await reload(page);
  await expect(page.getByText('Currently 3 transactions.')).toBeVisible();
  await expectAccessible(page, 'data settings, with data');

  await page.getByRole('button', { name: 'Export CSV' }).click();
  await expect(pathDialog(page, 'Save CSV').getByRole('textbox')).toHaveValue(
    /^personal-book-transactions-\d{8}-\d{4}\.csv$/,
  );
  const exported = path('export.csv');
  await answerPath(page, 'Save CSV', exported);
  await expect(page.getByRole('button', { name: 'Export CSV' })).toBeEnabled();
  const text = readFileSync(exported, 'utf8');
  expect(text.split('\r\n')).toHaveLength(4);
  expect(text.split('\r\n')[1]).toBe(
    'txn_c,2026-04-03,expense,120000,1200.00,INR,acc_bank,HDFC,bank,cat_food,Food,expense,,,,,,',
  );

  await chooseCsv(page, 'export.csv', text);
  await expect(wizard(page).getByText('3 rows · 18 columns')).toBeVisible();
  const w = wizard(page);
  await expect(w.getByLabel('Date (YYYY-MM-DD) *')).toHaveValue('date');
  await expect(w.getByLabel('Amount (₹ or paise) *')).toHaveValue('amount_paise');
  await expect(w.getByLabel('Account (name or id)')).toHaveValue('account_id');
  await expect(w.getByLabel('Category (name or id)')).toHaveValue('category_id');
  await expect(w.getByLabel('Existing id (for round-trip)')).toHaveValue('id');
  await expect(w.getByLabel('Default account (fallback)').locator('option')).toHaveText(['—', 'HDFC (bank)']);
  await expect(w.getByText('3 valid')).toBeVisible();
  await expectAccessible(page, 'CSV wizard, mapped');
  await w.getByRole('button', { name: 'Import 3 rows' }).click();
  await expect(w).toHaveCount(0);
  await expect(summary(page)).toHaveText(
    /Imported 0 transactions · 3 skipped \(already present\) · 0 failed\./,
  );
  await expect(page.getByRole('button', { name: 'Import CSV' })).toBeFocused();

  await sql('UPDATE transaction_ SET deleted_at = 5 WHERE id IN ($1, $2)', ['txn_a', 'txn_b']);
  await reload(page);
  await expect(page.getByText('Currently 1 transaction.')).toBeVisible();
  await chooseCsv(page, 'export.csv', text);
  await wizard(page).getByRole('button', { name: 'Import 3 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 2 transactions · 1 skipped \(already present\) · 0 failed\./,
  );
  await expect(page.getByText('Currently 3 transactions.')).toBeVisible();
  const restored = await select<{ id: string; notes: string; amount: number }>(
    'SELECT id, notes, amount_minor AS amount FROM transaction_ WHERE id IN ($1, $2) AND deleted_at IS NULL ORDER BY id',
    ['txn_a', 'txn_b'],
  );
  expect(restored).toEqual([
    { id: 'txn_a', notes: 'Salary, April', amount: 284500 },
    { id: 'txn_b', notes: 'say "hi"', amount: 5 },
  ]);
  await summary(page).getByRole('button', { name: 'Dismiss' }).click();
  await expect(summary(page)).toHaveCount(0);
});

test("another book's deleted row comes in as a new row of this book; the undo outlives a restart", async ({
  page,
}) => {
  const other = await book('Business', 2_000);
  await account(other, 'acc_biz', 'ICICI', 'bank', 1);
  await transaction(other, {
    id: 'txn_other',
    date: '2026-03-01',
    amount: 700,
    type: 'expense',
    account: 'acc_biz',
    createdAt: 5,
    deletedAt: 6,
  });
  await openData(page);
  await chooseCsv(page, 'other.csv', 'id,date,amount_inr,account_id\ntxn_other,2026-08-01,12.00,acc_bank\n');
  await wizard(page).getByRole('button', { name: 'Import 1 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 1 transactions · 0 skipped \(already present\) · 0 failed\./,
  );
  // The other book's row stays deleted where it was; this book gets the row under a new id.
  expect(
    await select(
      'SELECT book_id AS book, account_id AS acc, deleted_at AS gone FROM transaction_ WHERE id = $1',
      ['txn_other'],
    ),
  ).toEqual([{ book: other, acc: 'acc_biz', gone: 6 }]);
  const mine = await select<{ id: string }>(
    "SELECT id FROM transaction_ WHERE book_id = $1 AND date = '2026-08-01' AND deleted_at IS NULL",
    [activeBook],
  );
  expect(mine).toHaveLength(1);
  expect(mine[0]?.id).toMatch(/^txn_(?!other)/);

  // The last import can still be undone after the program restarts.
  const restarted = await files.restart();
  await restarted.call('db_unlock', { passphrase: 'correct horse battery', remember: false });
  // A fresh page: nothing of the import is left in it.
  await page.goto('about:blank');
  await openData(page);
  await expect(summary(page)).toHaveText(
    /Imported 1 transactions · 0 skipped \(already present\) · 0 failed\./,
  );
  await summary(page).getByRole('button', { name: 'Undo this import' }).click();
  await expect(page.getByText('Import undone: 1 transaction removed.')).toBeVisible();
  expect(
    await select('SELECT id FROM transaction_ WHERE id = $1 AND deleted_at IS NULL', [mine[0]?.id]),
  ).toEqual([]);
  await reload(page);
  await expect(summary(page)).toHaveCount(0);

  // The one statement commits but its answer is lost: the import is not written a second time.
  await page.route('**/ipc/db_select', async (route) => {
    if (!route.request().postData()?.includes('ON CONFLICT')) return route.fallback();
    await route.fetch();
    return route.fulfill({ json: { error: 'database connection lost' } });
  });
  await chooseCsv(
    page,
    'lost.csv',
    'date,amount_inr,account_id\n2026-08-02,1,acc_bank\n2026-08-03,2,acc_bank\n',
  );
  await wizard(page).getByRole('button', { name: 'Import 2 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 2 transactions · 0 skipped \(already present\) · 0 failed\./,
  );
  await page.unroute('**/ipc/db_select');
  expect(
    await select(
      "SELECT date FROM transaction_ WHERE book_id = $1 AND date IN ('2026-08-02', '2026-08-03')",
      [activeBook],
    ),
  ).toHaveLength(2);
  // A page closed while the run wrote never recorded its end: the rows its write landed are
  // found by their stamps, and can still be undone.
  await sql('UPDATE csv_import SET written_ids = NULL, inserted = NULL, skipped = NULL, failed = NULL');
  await reload(page);
  await expect(summary(page)).toHaveText(
    /The last import stopped before it finished: 2 transactions from it are in this book\./,
  );
  await summary(page).getByRole('button', { name: 'Undo this import' }).click();
  await expect(page.getByText('Import undone: 2 transactions removed.')).toBeVisible();
});

test('a bank statement mapped by hand: negatives become expenses, the default type the rest', async ({
  page,
}) => {
  await openData(page);
  const before = await liveCount(activeBook ?? '');
  await chooseCsv(
    page,
    'statement.csv',
    'Date,Description,Amount\r\n2026-05-01,Coffee,"-1,250.50"\r\n2026-05-02,Refund,₹ 300\r\n2026-13-45,Odd day,10\r\n',
  );
  const w = wizard(page);
  await expect(w.getByText('3 rows · 3 columns')).toBeVisible();
  await expect(w.getByLabel('Date (YYYY-MM-DD) *')).toHaveValue('Date');
  await expect(w.getByLabel('Amount (₹ or paise) *')).toHaveValue('Amount');
  await expect(w.getByRole('button', { name: /^Import \d+ rows$/ })).toBeDisabled();
  await expectAccessible(page, 'CSV wizard, unmapped');

  await w.getByLabel('Amount (₹ or paise) *').selectOption('Amount');
  await w.getByLabel('Notes').selectOption('Description');
  await expect(w.getByText('0 valid')).toBeVisible();
  await expect(w.getByText('3 invalid')).toBeVisible();
  await w.getByText('Show invalid rows').click();
  await expect(w.locator('.import-invalid-rows li')).toHaveText([
    'line 2: no account; pick a default or map an Account column',
    'line 3: no account; pick a default or map an Account column',
    'line 4: bad date "2026-13-45"; no such day',
  ]);
  await expect(w.getByRole('button', { name: 'Import 0 rows' })).toBeDisabled();
  await expectAccessible(page, 'CSV wizard, invalid rows');

  await w.getByLabel('Default account (fallback)').selectOption({ label: 'HDFC (bank)' });
  await w.getByLabel('Default type (fallback)').selectOption('income');
  await expect(w.getByText('2 valid')).toBeVisible();
  await expect(w.getByText('1 invalid')).toBeVisible();
  await w.getByRole('button', { name: 'Import 2 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 2 transactions · 0 skipped \(already present\) · 1 failed\./,
  );
  expect(await liveCount(activeBook ?? '')).toBe((before ?? 0) + 2);
  const written = await select<{ date: string; type: string; amount: number; account: string }>(
    `SELECT date, type, amount_minor AS amount, account_id AS account FROM transaction_
      WHERE book_id = $1 AND notes IN ('Coffee', 'Refund', 'Odd day') ORDER BY notes`,
    [activeBook],
  );
  expect(written).toEqual([
    { date: '2026-05-01', type: 'expense', amount: 125050, account: 'acc_bank' },
    { date: '2026-05-02', type: 'income', amount: 30000, account: 'acc_bank' },
  ]);
});

test('a paise header takes whole numbers only; amount_inr reads rupees', async ({ page }) => {
  await openData(page);
  await chooseCsv(page, 'paise.csv', 'date,amount_paise,amount_inr,account\n2026-06-01,12.50,12.50, hdfc \n');
  const w = wizard(page);
  await expect(w.getByLabel('Amount (₹ or paise) *')).toHaveValue('amount_paise');
  await w.getByLabel('Account (name or id)').selectOption('account');
  await expect(w.getByText('1 invalid')).toBeVisible();
  await w.getByText('Show invalid rows').click();
  await expect(w.locator('.import-invalid-rows li')).toHaveText([
    'line 2: paise must be integer; got "12.50"',
  ]);
  await w.getByLabel('Amount (₹ or paise) *').selectOption('amount_inr');
  await expect(w.getByText('1 valid')).toBeVisible();
  await w.getByRole('button', { name: 'Import 1 rows' }).click();
  await expect(summary(page)).toContainText('Imported 1 transactions');
  const [row] = await select<{ amount: number }>(
    "SELECT amount_minor AS amount FROM transaction_ WHERE book_id = $1 AND date = '2026-06-01'",
    [activeBook],
  );
  expect(row?.amount).toBe(1250);
});

test('a failed one-statement import goes one by one, shows its progress and holds the wizard; a failed lookup stops it', async ({
  page,
}) => {
  await openData(page);
  const csv =
    'id,date,amount_inr,account_id\n,2026-07-01,1,acc_bank\n,2026-07-02,2,acc_bank\ntxn_z,2026-07-03,3,acc_bank\n';
  // The whole file's one statement fails once: nothing of it stays, and the old road takes over.
  let failOnce = true;
  await page.route('**/ipc/db_select', async (route) => {
    if (failOnce && route.request().postData()?.includes('ON CONFLICT')) {
      failOnce = false;
      return route.fulfill({ json: { error: 'FOREIGN KEY constraint failed' } });
    }
    return route.fallback();
  });
  // Every write waits until the test lets it through, so the run can be watched.
  let release: () => void = () => {};
  let gate = new Promise<void>((r) => (release = r));
  await page.route('**/ipc/db_execute', async (route) => {
    await gate;
    await route.continue();
  });
  await chooseCsv(page, 'slow.csv', csv);
  const w = wizard(page);
  await w.getByRole('button', { name: 'Import 3 rows' }).click();
  const bar = w.getByRole('progressbar', { name: 'Records imported' });
  await expect(bar).toHaveAttribute('aria-valuetext', '0 of 3');
  await expect(w.getByRole('button', { name: 'Importing…' })).toBeDisabled();
  await expect(w.getByRole('button', { name: 'Cancel' })).toBeDisabled();
  await expect(w.getByRole('button', { name: 'Close' })).toBeDisabled();
  await expectAccessible(page, 'CSV wizard, importing');
  await page.keyboard.press('Escape');
  await expect(w).toBeVisible();
  // The third record's id is looked up; that lookup fails and stops the run.
  await page.route('**/ipc/db_select', async (route) => {
    if (route.request().postData()?.includes('deleted_at AS deletedAt FROM transaction_ WHERE id'))
      return route.fulfill({ json: { error: 'disk I/O error' } });
    return route.fallback();
  });
  release();
  await expect(w.getByRole('alert')).toHaveText('disk I/O error');
  await expect(w.getByRole('button', { name: 'Import 3 rows' })).toBeEnabled();
  await expect(bar).toHaveCount(0);
  const written = await select<{ date: string }>(
    "SELECT date FROM transaction_ WHERE book_id = $1 AND date LIKE '2026-07-%' ORDER BY date",
    [activeBook],
  );
  expect(written).toEqual([{ date: '2026-07-01' }, { date: '2026-07-02' }]);
  await page.unroute('**/ipc/db_select');
  await page.unroute('**/ipc/db_execute');
  gate = Promise.resolve();
  await w.getByRole('button', { name: 'Import 3 rows' }).click();
  await expect(summary(page)).toHaveText(
    /Imported 3 transactions · 0 skipped \(already present\) · 0 failed\./,
  );
});

test('an empty file is refused; Escape, Cancel and the backdrop close the wizard', async ({ page }) => {
  await openData(page);
  writeFileSync(path('header-only.csv'), 'date,amount\r\n');
  await page.getByRole('button', { name: 'Import CSV' }).click();
  await wizard(page).locator('input[type="file"]').setInputFiles(path('header-only.csv'));
  await expect(wizard(page).getByRole('alert')).toHaveText('File is empty or has no data rows.');
  await expectAccessible(page, 'CSV wizard, empty file');
  await page.keyboard.press('Escape');
  await expect(wizard(page)).toHaveCount(0);
  await page.getByRole('button', { name: 'Import CSV' }).click();
  await wizard(page).getByRole('button', { name: 'Cancel' }).click();
  await expect(wizard(page)).toHaveCount(0);
  await page.getByRole('button', { name: 'Import CSV' }).click();
  await page.locator('.backdrop').click({ position: { x: 5, y: 5 } });
  await expect(wizard(page)).toHaveCount(0);
});

test('backup, then import as new books, then undo the import', async ({ page }) => {
  await openData(page);
  const books = async () =>
    (await select<{ c: number }>('SELECT COUNT(*) AS c FROM book WHERE deleted_at IS NULL'))[0]?.c;
  const booksBefore = await books();

  await page.getByRole('button', { name: 'Back up everything' }).click();
  const d = backupDialog(page);
  await expect(d.getByLabel('Passphrase', { exact: true })).toBeFocused();
  await expectAccessible(page, 'backup form');
  await d.getByRole('button', { name: 'Create backup' }).click();
  await expect(d.getByRole('alert')).toHaveText('Use a passphrase of at least 8 characters.');
  await d.getByLabel('Passphrase', { exact: true }).fill('tiger lily 42');
  await d.getByLabel('Confirm passphrase').fill('tiger lily 43');
  await d.getByRole('button', { name: 'Create backup' }).click();
  await expect(d.getByRole('alert')).toHaveText("The two passphrases don't match.");
  await d.getByLabel('Confirm passphrase').fill('tiger lily 42');
  await d.getByRole('button', { name: 'Create backup' }).click();
  const save = pathDialog(page, 'Save Varnel backup');
  await expect(save.getByRole('textbox')).toHaveValue(/^varnel-backup-\d{8}-\d{4}\.varnelbackup$/);
  // Busy at once: the dialog's buttons wait for the path.
  await expect(d.getByRole('button', { name: 'Saving...' })).toBeDisabled();
  await expect(d.getByRole('button', { name: 'Close' })).toBeDisabled();
  await save.getByRole('button', { name: 'Cancel' }).click();
  // A cancelled save keeps the dialog open, quiet and usable.
  await expect(d.getByRole('button', { name: 'Create backup' })).toBeEnabled();
  await expect(d.getByRole('alert')).toHaveCount(0);
  await d.getByRole('button', { name: 'Create backup' }).click();
  const file = path('everything.varnelbackup');
  await answerPath(page, 'Save Varnel backup', file);
  await expect(d).toHaveCount(0);
  await expect(page.getByRole('status').filter({ hasText: 'Backup saved.' })).toHaveText(
    "Backup saved. Keep both the file and the passphrase safe. The passphrase can't be recovered, and without it the backup can't be opened.",
  );
  await expect(page.getByRole('button', { name: 'Back up everything' })).toBeFocused();

  await page.getByRole('button', { name: 'Import from backup' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Backup saved.' })).toHaveCount(0);
  await expect(d.getByLabel('Passphrase', { exact: true })).toBeFocused();
  await expectAccessible(page, 'import form');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await expect(d.getByRole('alert')).toHaveText("Enter the backup's passphrase.");
  await d.getByLabel('Passphrase', { exact: true }).fill('tiger lily 42');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await answerPath(page, 'Choose a Varnel backup', file);
  await expect(d.locator('strong')).toHaveText(
    `Imported ${booksBefore} ${booksBefore === 1 ? 'book' : 'books'}.`,
  );
  await expect(d).toContainText("They were added as new books, tagged with today's date.");
  expect(await books()).toBe((booksBefore ?? 0) * 2);
  const [imported] = await select<{ name: string }>("SELECT name FROM book WHERE name LIKE '% (imported %'");
  expect(imported?.name).toMatch(/^Personal Book \(imported \d\d\/\d\d\)$/);
  await expectAccessible(page, 'import finished');

  const reloaded = page.waitForEvent('load');
  await d.getByRole('button', { name: 'Undo this import' }).click();
  await reloaded;
  await expect(page.getByRole('heading', { name: 'Import & export', exact: true })).toBeVisible();
  expect(await books()).toBe(booksBefore);
});

test("import errors are the back end's words; Escape on the finished view reloads", async ({ page }) => {
  await openData(page);
  const d = backupDialog(page);
  const file = path('everything.varnelbackup');

  await page.getByRole('button', { name: 'Import from backup' }).click();
  await d.getByLabel('Passphrase', { exact: true }).fill('not the passphrase');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await pathDialog(page, 'Choose a Varnel backup').getByRole('button', { name: 'Cancel' }).click();
  await expect(d.getByRole('alert')).toHaveText('No backup file was selected.');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await answerPath(page, 'Choose a Varnel backup', file);
  await expect(d.getByRole('alert')).toHaveText(
    'Wrong passphrase, or this file is not a valid Varnel backup.',
  );
  await expect(d.getByRole('button', { name: 'Import', exact: true })).toBeEnabled();

  // Escape on a form closes it and forgets the passphrase.
  await page.keyboard.press('Escape');
  await expect(d).toHaveCount(0);
  await expect(page.getByRole('button', { name: 'Import from backup' })).toBeFocused();
  await page.getByRole('button', { name: 'Import from backup' }).click();
  await expect(d.getByLabel('Passphrase', { exact: true })).toHaveValue('');
  await expect(d.getByRole('alert')).toHaveCount(0);

  await d.getByLabel('Passphrase', { exact: true }).fill('tiger lily 42');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await answerPath(page, 'Choose a Varnel backup', file);
  await expect(d.getByRole('button', { name: 'Reload' })).toBeVisible();
  const reloaded = page.waitForEvent('load');
  await page.keyboard.press('Escape');
  await reloaded;
  await expect(page.getByRole('button', { name: 'Import from backup' })).toBeVisible();
  await expect(d).toHaveCount(0);
});

test('four characters outside the basic plane pass the page and are refused by the back end', async ({
  page,
}) => {
  await openData(page);
  await page.getByRole('button', { name: 'Back up everything' }).click();
  const d = backupDialog(page);
  await d.getByLabel('Passphrase', { exact: true }).fill('𝟘𝟙𝟚𝟛');
  await d.getByLabel('Confirm passphrase').fill('𝟘𝟙𝟚𝟛');
  await d.getByRole('button', { name: 'Create backup' }).click();
  await answerPath(page, 'Save Varnel backup', path('astral.varnelbackup'));
  await expect(d.getByRole('alert')).toHaveText('passphrase must be at least 8 characters');
  await expect(d.getByRole('button', { name: 'Create backup' })).toBeEnabled();
});
