// Times the CSV export of a whole book of 100,000 transactions from the data settings screen, in
// its two halves: from the click until the save dialog asks for a path (the rows read and the
// text built), and from the path given until the file is written (the text's trip to the back end
// and the write). Prints the figures; asserts only that the file holds every row, byte for byte
// what the page's own writer makes of them.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { transactionsToCsv } from '../ui/frame/csv';
import { TRANSACTION_COLUMNS, type Transaction } from '../ui/frame/tables/transaction';
import { median } from './perfReads';
import { openShell, seed, serverPerFile } from './harness';

const ROWS = 100_000;
const RUNS = 3;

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
    await expect(page.getByRole('button', { name: 'Export CSV' })).toBeEnabled({ timeout: 60_000 });
    written.push(performance.now() - save);
  }
  await expect(page.getByRole('alert')).toHaveCount(0);

  const rows = await select<Transaction>(
    `SELECT ${TRANSACTION_COLUMNS} FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL
      ORDER BY date DESC, created_at DESC, id DESC`,
    [bookId],
  );
  const accounts = await select<{ id: string; name: string; kind: string }>(
    'SELECT id, name, kind FROM account WHERE book_id = $1',
    [bookId],
  );
  const expected = transactionsToCsv(rows, accounts, [{ id: 'cat_0', name: 'Groceries', kind: 'expense' }]);
  const text = readFileSync(file, 'utf8');
  expect(text.split('\r\n')).toHaveLength(ROWS + 1);
  expect(text === expected).toBe(true);

  // The same text written by the back end alone, sent from here: what of the write is the
  // page's (the text's trip out of the browser) and what the back end's (parse and durable write).
  const direct: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    await files
      .server()
      .call('write_text_file', { path: join(files.server().dataDir, 'direct.csv'), contents: text });
    direct.push(performance.now() - started);
  }
  console.log(`  the back end alone writing the same text: median ${Math.round(median(direct))} ms`);

  const total = built.map((b, i) => b + (written[i] ?? 0));
  console.log(
    `CSV export of ${ROWS} rows (${(text.length / 1e6).toFixed(1)} MB): read and build median ${Math.round(median(built))} ms, ` +
      `write median ${Math.round(median(written))} ms, whole median ${Math.round(median(total))} ms ` +
      `(runs ${total.map(Math.round).join(', ')})`,
  );
});
