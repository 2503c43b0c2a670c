// Screenshots of the loan list, a fixed loan's detail (with a simulation), a revolving loan's
// detail and the two dialogs, written to SCREENSHOT_DIR (default test-results/screenshots).
import { test } from '@playwright/test';
import { createBookRow, makeDataDir, removeDataDir, seed, setUpPortable, startServer } from '../harness';

const outDir = process.env.SCREENSHOT_DIR ?? 'test-results/screenshots';

test('loan screenshots', async ({ browser }) => {
  test.setTimeout(300_000);
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    await setUpPortable(server);
    const { sql, account } = seed(server);
    const bookId = await createBookRow(server, 'Household', 1_000);
    await account(bookId, 'acc_hdfc', 'HDFC Salary', 'bank', 1);
    await account(bookId, 'acc_icici', 'ICICI Savings', 'bank', 2);
    const loans: Array<[string, string, string, number, number, number, number, string, number]> = [
      ['loan_home', 'Home loan', 'mortgage', 4_800_000_00, 8.5, 240, 41_656_00, '2023-04-05', 0],
      ['loan_car', 'Car loan', 'auto', 9_00_000_00, 9.25, 60, 18_792_00, '2025-01-10', 0],
      ['loan_visa', 'Visa card', 'credit_card', 45_230_50, 42, 0, 0, '2025-11-01', 1],
      ['loan_old', 'Education loan', 'personal', 3_00_000_00, 11, 36, 9_822_00, '2020-06-01', 0],
    ];
    for (const [id, name, kind, principal, apr, tenure, emi, start, revolving] of loans)
      await sql(
        `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                           emi_minor, revolving, currency_code, status, created_at, updated_at)
         VALUES ($1, $2, 'acc_hdfc', $3, $4, $5, $6, $7, $8, $9, $10, 'INR', $11, 1, 1)`,
        [
          id,
          bookId,
          name,
          kind,
          principal,
          apr,
          tenure,
          start,
          emi,
          revolving,
          id === 'loan_old' ? 'closed' : 'active',
        ],
      );
    await sql(
      `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 31)
       INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, loan_id, created_at, updated_at)
       SELECT printf('txn_home_%03d', i), $1, date('2023-05-05', '+' || i || ' months'), 4165600, 'INR', 'expense', 'acc_hdfc', 'loan_home', i, i FROM n`,
      [bookId],
    );
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.addInitScript(
      (id) =>
        localStorage.setItem(
          'varnel.activeBook',
          JSON.stringify({ state: { activeBookId: id }, version: 1 }),
        ),
      bookId,
    );
    await page.goto(server.url.replace('/#', '/loans#'));
    await page.getByRole('list', { name: 'Loans' }).waitFor();
    await page.screenshot({ path: `${outDir}/loans-list.png`, fullPage: true });
    await page.getByRole('button', { name: 'Mark EMI paid' }).first().click();
    await page.getByRole('dialog').waitFor();
    await page.screenshot({ path: `${outDir}/loans-mark-paid.png` });
    await page.keyboard.press('Escape');

    await page.getByRole('link', { name: 'Open Home loan loan detail' }).click();
    await page.locator('.chart-line-rest').waitFor();
    await page.screenshot({ path: `${outDir}/loan-detail-top.png` });
    await page.getByLabel('Extra payment').fill('5,00,000');
    await page.getByLabel('Strategy').selectOption('reduceEmi');
    await page.getByRole('button', { name: 'Simulate' }).click();
    await page.getByText('Interest saved').waitFor();
    await page.screenshot({ path: `${outDir}/loan-detail-fixed.png`, fullPage: true });
    await page.getByRole('button', { name: 'Edit loan' }).click();
    await page.getByRole('dialog').waitFor();
    await page.screenshot({ path: `${outDir}/loan-edit.png` });
    await page.keyboard.press('Escape');

    await page.goto(server.url.replace('/#', '/loans/loan_visa#'));
    await page.getByText('Statement balance').waitFor();
    await page.screenshot({ path: `${outDir}/loan-detail-revolving.png`, fullPage: true });
    await page.setViewportSize({ width: 1024, height: 640 });
    await page.goto(server.url.replace('/#', '/loans#'));
    await page.getByRole('list', { name: 'Loans' }).waitFor();
    await page.screenshot({ path: `${outDir}/loans-list-1024.png`, fullPage: true });
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
});
