// Times the CSV export of a whole book of 100,000 transactions from the data settings screen, in
// its two halves: from the click until the save dialog asks for a path, and from the path given
// until the file is written (the back end reads the rows, builds the text and writes it). Prints
// the figures; asserts that the file holds every row, byte for byte the file the page's own
// writer made of this book before the writing moved to the back end.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { buildExportTransactions } from '../ui/frame/tables/transaction';
import { median } from './perfReads';
import { openShell, seed, serverPerFile } from './harness';

const ROWS = 100_000;
const RUNS = 3;
// sha256 and length of that earlier file (11,019,527 bytes).
const EARLIER_FILE = 'f3009eb03ee548795bda335eb80ba6311269df69b9ed66c51ca05854ddcc3089';
const EARLIER_LENGTH = 11_019_527;

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);

test('CSV export of a book of 100,000 transactions', async ({ page }) => {
  const bookId = await book('Big', 1);
  for (const [i, name] of ['Savings', 'Wallet, "daily"', 'Card', 'Salary account'].entries())
    await account(bookId, `acc_${i}`, name, 'bank', i + 1);
  await category(bookId, 'cat_0', 'Groceries', 'expense');
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                                    transfer_account_id, notes, tags, created_at, updated_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE i % 7 WHEN 0 THEN 'income' WHEN 1 THEN 'transfer' ELSE 'expense' END,
                 CASE WHEN i % 7 > 1 THEN 'cat_0' END, 'acc_' || (i % 4), CASE i % 7 WHEN 1 THEN 'acc_' || ((i + 1) % 4) END,
                 CASE i % 5 WHEN 0 THEN 'Row ' || i || ', with "quotes"' WHEN 1 THEN NULL ELSE 'Row ' || i END,
                 CASE WHEN i % 3 = 0 THEN 'food; weekly' END, 1700000000000 + i, 1700000000000 + i
            FROM n`,
    [ROWS, bookId],
  );

  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  await expect(page.getByText(`Currently ${ROWS} transactions.`)).toBeVisible();
  const built: number[] = [];
  const written: number[] = [];
  const file = join(files.server().dataDir, 'export.csv');
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    await page.getByRole('button', { name: 'Export CSV' }).click();
    const dialog = page.getByRole('dialog', { name: 'Save CSV' });
    await expect(dialog).toBeVisible({ timeout: 60_000 });
    built.push(performance.now() - started);
    await dialog.getByRole('textbox').fill(file);
    const save = performance.now();
    await dialog.getByRole('button', { name: 'Save', exact: true }).click();
    // Checked at every frame: an assertion's retries, further apart each time, would add up to a
    // second to what is measured.
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll('button')].some((b) => b.textContent === 'Export CSV' && !b.disabled),
      undefined,
      { polling: 'raf', timeout: 60_000 },
    );
    written.push(performance.now() - save);
  }
  await expect(page.getByRole('alert')).toHaveCount(0);

  const text = readFileSync(file, 'utf8');
  const lines = text.split('\r\n');
  expect(lines).toHaveLength(ROWS + 1);
  expect(lines.slice(0, 3)).toEqual([
    'id,date,type,amount_paise,amount_inr,currency,account_id,account_name,account_kind,category_id,category_name,category_kind,transfer_account_id,loan_id,investment_id,recurrence_id,notes,tags',
    'txn_098399,2026-07-27,income,48499,484.99,INR,acc_3,Salary account,bank,,,,,,,,Row 98399,',
    'txn_095999,2026-07-27,transfer,46099,460.99,INR,acc_3,Salary account,bank,,,,acc_0,,,,Row 95999,',
  ]);
  expect(text.length).toBe(EARLIER_LENGTH);
  expect(createHash('sha256').update(text).digest('hex')).toBe(EARLIER_FILE);

  // The same export asked for from here: what of the whole is the page's and what the back end's.
  const accounts = await select<{ id: string; name: string; kind: string }>(
    'SELECT id, name, kind FROM account WHERE book_id = $1',
    [bookId],
  );
  const direct: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    await files.server().call('export_transactions_csv', {
      path: join(files.server().dataDir, 'direct.csv'),
      ...buildExportTransactions(bookId, {}),
      accounts,
      categories: [{ id: 'cat_0', name: 'Groceries', kind: 'expense' }],
    });
    direct.push(performance.now() - started);
  }
  expect(readFileSync(join(files.server().dataDir, 'direct.csv'), 'utf8') === text).toBe(true);
  console.log(`  the back end alone exporting the same rows: median ${Math.round(median(direct))} ms`);

  const total = built.map((b, i) => b + (written[i] ?? 0));
  console.log(
    `CSV export of ${ROWS} rows (${(text.length / 1e6).toFixed(1)} MB): to the dialog median ${Math.round(median(built))} ms, ` +
      `export median ${Math.round(median(written))} ms, whole median ${Math.round(median(total))} ms ` +
      `(runs ${total.map(Math.round).join(', ')})`,
  );
});
