// Times a CSV import through the data settings wizard: a bank statement of ROWS lines (default
// 10,000; DATA_IMPORT_ROWS to change), whose rows without an id go in as one statement. For scale
// it also times the same number of bare inserts sent one by one straight to the server, so the
// gain shows as a ratio within one run. Then a Varnel export of the same size read back, whose
// rows carry ids: a third still live (skipped), a third deleted (restored), a third gone
// (inserted). Prints the figures; asserts only that every row arrived and the counts.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { buildExportTransactions } from '../ui/frame/tables/transaction';
import { openShell, seed, serverPerFile } from './harness';

const ROWS = Number(process.env.DATA_IMPORT_ROWS ?? 10_000);

const files = serverPerFile({ unlocked: true });
const { book, account, sql, select } = seed(files.server);

test('CSV import through the wizard', async ({ page }) => {
  const bookId = await book('Big', 1);
  await account(bookId, 'acc_bank', 'Bank', 'bank', 1);
  const file = join(files.server().dataDir, 'statement.csv');
  const lines = ['Date,Description,Amount'];
  for (let i = 0; i < ROWS; i++)
    lines.push(`2026-03-${String((i % 28) + 1).padStart(2, '0')},Row ${i},-${i + 1}.25`);
  writeFileSync(file, lines.join('\r\n'));

  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  await page.getByRole('button', { name: 'Import CSV' }).click();
  const wizard = page.getByRole('dialog', { name: 'Import transactions from CSV' });
  await wizard.locator('input[type="file"]').setInputFiles(file);
  await wizard.getByLabel('Amount (₹ or paise) *').selectOption('Amount');
  await wizard.getByLabel('Default account (fallback)').selectOption('acc_bank');
  const started = performance.now();
  await wizard.getByRole('button', { name: `Import ${ROWS} rows` }).click();
  await expect(page.locator('.data-summary')).toContainText(`Imported ${ROWS} transactions`, {
    timeout: 280_000,
  });
  const wizardMs = performance.now() - started;

  const bare = performance.now();
  for (let i = 0; i < ROWS; i++)
    await sql(
      `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, created_at, updated_at)
       VALUES ($1, $2, '2026-03-01', 100, 'INR', 'expense', 'acc_bank', 1, 1)`,
      [`txn_bare_${i}`, bookId],
    );
  const bareMs = performance.now() - bare;
  const [row] = await select<{ c: number }>('SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1', [
    bookId,
  ]);
  expect(row?.c).toBe(ROWS * 2);
  console.log(
    `CSV import of ${ROWS} rows: wizard ${Math.round(wizardMs)} ms (${(wizardMs / ROWS).toFixed(2)} ms/row); ` +
      `bare inserts ${Math.round(bareMs)} ms (${(bareMs / ROWS).toFixed(2)} ms/row); ratio ${(wizardMs / bareMs).toFixed(2)}`,
  );
});

test('CSV import of a Varnel export: live ids skipped, deleted ones restored, gone ones inserted', async ({
  page,
}) => {
  const bookId = await book('Round trip', 2);
  await account(bookId, 'acc_rt', 'Savings', 'bank', 2);
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, notes,
                                    created_at, updated_at)
          SELECT printf('txn_rt_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i,
                 'INR', CASE i % 2 WHEN 0 THEN 'income' ELSE 'expense' END, 'acc_rt', 'Row, "' || i || '"',
                 1700000000000 + i, 1700000000000 + i
            FROM n`,
    [ROWS, bookId],
  );
  // The book's export, written by the back end as the data settings screen has it written.
  const file = join(files.server().dataDir, 'export.csv');
  await files.server().call('export_transactions_csv', {
    path: file,
    ...buildExportTransactions(bookId, {}),
    accounts: [{ id: 'acc_rt', name: 'Savings', kind: 'bank' }],
    categories: [],
  });
  const place = 'CAST(substr(id, 8) AS INTEGER) % 3';
  await sql(`UPDATE transaction_ SET deleted_at = 5 WHERE book_id = $1 AND ${place} = 1`, [bookId]);
  await sql(`DELETE FROM transaction_ WHERE book_id = $1 AND ${place} = 2`, [bookId]);
  const live = Math.ceil(ROWS / 3);

  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  await page.getByRole('button', { name: 'Import CSV' }).click();
  const wizard = page.getByRole('dialog', { name: 'Import transactions from CSV' });
  await wizard.locator('input[type="file"]').setInputFiles(file);
  await expect(wizard.getByLabel('Existing id (for round-trip)')).toHaveValue('id');
  const started = performance.now();
  await wizard.getByRole('button', { name: `Import ${ROWS} rows` }).click();
  await expect(page.locator('.data-summary')).toContainText(
    `Imported ${ROWS - live} transactions · ${live} skipped (already present) · 0 failed.`,
    { timeout: 280_000 },
  );
  const ms = performance.now() - started;
  const [row] = await select<{ c: number }>(
    'SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL',
    [bookId],
  );
  expect(row?.c).toBe(ROWS);
  console.log(`round-trip import of ${ROWS} rows: ${Math.round(ms)} ms (${(ms / ROWS).toFixed(2)} ms/row)`);
});
