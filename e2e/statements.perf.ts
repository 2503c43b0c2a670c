// Times a bank statement through the wizard against a large book: STATEMENT_ROWS rows (default
// 5,000), a fifth of them already in a book of BOOK_ROWS rows (default 100,000) of the same
// account. Prints the time from choosing the account to a preview with its repeats found, and the
// time of the import; asserts only that the repeats were found and every new row arrived once.
// PROFILE=<file> also writes a CPU profile of the page while the preview is made.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { openShell, seed, serverPerFile } from './harness';

const STATEMENT_ROWS = Number(process.env.STATEMENT_ROWS ?? 5_000);
const BOOK_ROWS = Number(process.env.BOOK_ROWS ?? 100_000);
const REPEATS = Math.floor(STATEMENT_ROWS / 5);

/** Waits for a text on the page, checking every frame, so the time is not rounded up to a poll. */
const shown = (page: Page, text: string) =>
  page.waitForFunction((t) => document.body.innerText.includes(t), text, {
    polling: 'raf',
    timeout: 120_000,
  });

const files = serverPerFile({ unlocked: true });
const { book, account, sql, select } = seed(files.server);

test('statement preview and import against a large book', async ({ page }) => {
  const bookId = await book('Big', 1);
  await account(bookId, 'acc_bank', 'Bank', 'bank', 1);
  // 400 days of dense history; amounts and shops spread so that only the rows copied into the
  // statement repeat.
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, notes, created_at, updated_at)
     SELECT printf('txn_b%06d', i), $2, date('2025-01-01', '+' || (i % 400) || ' days'), 100 + (i * 7919) % 500000, 'INR', 'expense',
            'acc_bank', printf('UPI/%d/SHOP %d', i, i % 500), i, i FROM n`,
    [BOOK_ROWS, bookId],
  );
  // The statement's first rows repeat the book's rows of its first days; the rest are new.
  const repeats = await select<{ date: string; amount: number; notes: string }>(
    `SELECT date, amount_minor AS amount, notes FROM transaction_ WHERE book_id = $1 AND date >= '2026-01-01'
      ORDER BY date, id LIMIT $2`,
    [bookId, REPEATS],
  );
  expect(repeats).toHaveLength(REPEATS);
  const lines = ['Opening balance,"1,00,000.00"', 'Date,Description,Amount,Balance'];
  const dd = (iso: string) => `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}`;
  for (const r of repeats) lines.push(`${dd(r.date)},${r.notes},"-${(r.amount / 100).toFixed(2)}",`);
  for (let i = REPEATS; i < STATEMENT_ROWS; i++) {
    const day = String((i % 28) + 1).padStart(2, '0');
    lines.push(`${day}/02/2026,NEW PAYEE ${i},"-1,${String(i % 1000).padStart(3, '0')}.25",`);
  }
  lines.push('Closing balance,,,');
  const file = join(files.server().dataDir, 'statement.csv');
  writeFileSync(file, lines.join('\r\n'));

  await openShell(page, files.server(), '/settings/data', { activeBook: bookId });
  await page.getByRole('button', { name: 'Import CSV' }).click();
  const wizard = page.getByRole('dialog', { name: 'Import transactions from CSV' });
  const chosen = performance.now();
  await wizard.locator('input[type="file"]').setInputFiles(file);
  await shown(page, `${STATEMENT_ROWS} rows · 4 columns`);
  const readMs = performance.now() - chosen;

  const cdp = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
  }
  const started = performance.now();
  await wizard.getByLabel('Default account (fallback)').selectOption('acc_bank');
  await shown(page, `${STATEMENT_ROWS - REPEATS} to import`);
  if (cdp) {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(process.env.PROFILE ?? '', JSON.stringify(profile));
  }
  const previewMs = performance.now() - started;
  await expect(wizard.getByText(`${REPEATS} likely already in the book`)).toBeVisible();

  const importing = performance.now();
  await wizard.getByRole('button', { name: `Import ${STATEMENT_ROWS - REPEATS} rows` }).click();
  await shown(page, `Imported ${STATEMENT_ROWS - REPEATS} transactions · ${REPEATS} skipped`);
  const importMs = performance.now() - importing;

  const [row] = await select<{ c: number }>(
    'SELECT COUNT(*) AS c FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL',
    [bookId],
  );
  expect(row?.c).toBe(BOOK_ROWS + STATEMENT_ROWS - REPEATS);
  console.log(
    `Statement of ${STATEMENT_ROWS} rows (${REPEATS} repeats) against a book of ${BOOK_ROWS}: ` +
      `file read and mapped ${Math.round(readMs)} ms; preview with repeats ${Math.round(previewMs)} ms; ` +
      `import ${Math.round(importMs)} ms`,
  );
});
