// Screenshots of the data settings screen: the page, the CSV wizard's three steps, the three
// views of the backup dialog and a CSV import under way, written to SCREENSHOT_DIR (default
// test-results/screenshots) for a person to look at.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from '@playwright/test';
import { makeDataDir, openShell, removeDataDir, seed, setUpPortable, startServer } from '../harness';

const outDir = process.env.SCREENSHOT_DIR ?? 'test-results/screenshots';

test('data settings screenshots', async ({ page }) => {
  test.setTimeout(300_000);
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    await setUpPortable(server);
    const { book, account, sql } = seed(server);
    const bookId = await book('Personal', 1);
    await account(bookId, 'acc_bank', 'HDFC Savings', 'bank', 1);
    await sql(
      `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 41)
       INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, created_at, updated_at)
       SELECT printf('txn_%03d', i), $1, date('2026-01-01', '+' || i || ' days'), 1000 + i, 'INR', 'expense', 'acc_bank', i, i FROM n`,
      [bookId],
    );
    const shot = (name: string) => page.screenshot({ path: `${outDir}/data-${name}.png` });
    await openShell(page, server, '/settings/data', { activeBook: bookId });
    await page.getByText('Currently 42 transactions.').waitFor();
    await shot('page');

    const wizard = page.getByRole('dialog', { name: 'Import transactions from CSV' });
    await page.getByRole('button', { name: 'Import CSV' }).click();
    await shot('wizard-1-pick');
    const statement = join(dataDir, 'statement.csv');
    const lines = ['Date,Description,Amount'];
    for (let i = 0; i < 400; i++)
      lines.push(
        i % 97 === 5
          ? `31/02/2026,Bad date ${i},12`
          : `2026-02-${String((i % 28) + 1).padStart(2, '0')},Shop ${i},-${i + 1}.50`,
      );
    writeFileSync(statement, lines.join('\r\n'));
    await wizard.locator('input[type="file"]').setInputFiles(statement);
    await wizard.getByText('400 rows · 3 columns').waitFor();
    await shot('wizard-2-map');
    await wizard.getByLabel('Amount (₹ or paise) *').selectOption('Amount');
    await wizard.getByLabel('Notes').selectOption('Description');
    await wizard.getByLabel('Default account (fallback)').selectOption({ label: 'HDFC Savings (bank)' });
    await wizard.getByText('Show invalid rows').click();
    await wizard.getByText('3 · Preview').scrollIntoViewIfNeeded();
    await shot('wizard-3-preview');
    await wizard.getByRole('button', { name: /^Import \d+ rows$/ }).click();
    await wizard.getByRole('progressbar').waitFor();
    await page.waitForTimeout(300);
    await shot('wizard-importing');
    await page.locator('.data-summary').waitFor({ timeout: 120_000 });
    await shot('summary');

    const dialog = page.locator('.backup-modal');
    await page.getByRole('button', { name: 'Back up everything' }).click();
    await dialog.getByLabel('Passphrase', { exact: true }).fill('short');
    await dialog.getByRole('button', { name: 'Create backup' }).click();
    await shot('backup-form');
    await dialog.getByLabel('Passphrase', { exact: true }).fill('tiger lily 42');
    await dialog.getByLabel('Confirm passphrase').fill('tiger lily 42');
    await dialog.getByRole('button', { name: 'Create backup' }).click();
    await page.getByRole('dialog', { name: 'Save Varnel backup' }).waitFor();
    await shot('backup-choose-path');
    const file = join(dataDir, 'all.varnelbackup');
    await page.getByRole('dialog', { name: 'Save Varnel backup' }).getByRole('textbox').fill(file);
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByText('Backup saved.').waitFor();
    await shot('backup-saved');

    await page.getByRole('button', { name: 'Import from backup' }).click();
    await shot('import-form');
    await dialog.getByLabel('Passphrase', { exact: true }).fill('tiger lily 42');
    await dialog.getByRole('button', { name: 'Import', exact: true }).click();
    await page.getByRole('dialog', { name: 'Choose a Varnel backup' }).getByRole('textbox').fill(file);
    await page.getByRole('button', { name: 'Open', exact: true }).click();
    await dialog.getByRole('button', { name: 'Reload' }).waitFor();
    await shot('import-finished');
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
});
