// Times the Transactions screen on a book of 100,000 rows: the first page after choosing the
// screen, the first page with an account filter (running balance), and a CSV export of the
// whole book; then the Accounts screen's balances. Prints the figures and the plans of the
// account reads; asserts only that each run showed what it should.
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import {
  buildAccountRunningBalances,
  buildCountTransactions,
  buildListTransactions,
} from '../ui/frame/tables/transaction';
import { ACCOUNT_BALANCES_SQL } from '../ui/frame/accountBalances';
import { openShell, seed, serverPerFile } from './harness';
import { median, timeReads } from './perfReads';

const ROWS = 100_000;
const RUNS = 5;

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('Big', 1_000);
  for (const [i, name] of ['Savings', 'Wallet', 'Card', 'Salary account'].entries())
    await account(bookId, `acc_${i}`, name, 'bank', i + 1, { opening: 100000 });
  await category(bookId, 'cat_0', 'Groceries', 'expense', 'var(--cat-food)');
  // One statement, so the whole book lands in one transaction: six and a half years of dates,
  // a seventh of the rows transfers between the four accounts, notes on every row.
  const started = performance.now();
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                                    transfer_account_id, notes, tags, created_at, updated_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE i % 7 WHEN 0 THEN 'income' WHEN 1 THEN 'transfer' ELSE 'expense' END,
                 CASE WHEN i % 7 > 1 THEN 'cat_0' END,
                 'acc_' || (i % 4), CASE i % 7 WHEN 1 THEN 'acc_' || ((i + 1) % 4) END,
                 'Row ' || i || ', weekly', CASE WHEN i % 2 = 0 THEN 'food; weekly' END,
                 1700000000000 + i, 1700000000000 + i
            FROM n`,
    [ROWS, bookId],
  );
  console.log(`seed: ${ROWS} rows in ${Math.round(performance.now() - started)} ms`);
});

/** Starts a clock in the page at the next event of `type` (capture phase). */
async function armClock(page: Page, type: string) {
  await page.evaluate((t) => {
    const w = window as unknown as { perfStart?: number };
    w.perfStart = undefined;
    window.addEventListener(t, () => (w.perfStart = performance.now()), { capture: true, once: true });
  }, type);
}

type Sight = 'first page' | 'account page' | 'balances' | 'save dialog' | 'export done';

/** Milliseconds from the armed event until the page shows `sight`, checked every frame. */
async function elapsedUntil(page: Page, sight: Sight): Promise<number> {
  return page.evaluate(
    ({ sight, rows }) =>
      new Promise<number>((resolve) => {
        const pageDrawn = () =>
          document.querySelectorAll('.txn-table tbody tr').length === 100 &&
          !document.querySelector('.table-loading') &&
          (document.querySelector('.count-line')?.textContent ?? '').startsWith(`${rows} transactions`);
        const seen = {
          'first page': pageDrawn,
          // The account's rows (a quarter of the book), balances or not.
          'account page': () =>
            document.querySelectorAll('.txn-table tbody tr').length === 100 &&
            !document.querySelector('.table-loading') &&
            (document.querySelector('.count-line')?.textContent ?? '').startsWith(`${rows / 4} transactions`),
          // The sixth column is the balance only once its header is drawn; before, it is the notes.
          balances: () =>
            document.querySelectorAll('.txn-table tbody tr').length === 100 &&
            !document.querySelector('.table-loading') &&
            document.querySelector('.txn-table thead th:nth-child(6)')?.textContent === 'Balance' &&
            [...document.querySelectorAll('.txn-table tbody tr td:nth-child(6)')].every(
              (td) => td.textContent !== '—',
            ),
          'save dialog': () => document.querySelector('.path-dialog') !== null,
          'export done': () =>
            [...document.querySelectorAll('button')].some((b) => b.textContent === 'Export' && !b.disabled),
        }[sight];
        const tick = () => {
          const w = window as unknown as { perfStart?: number };
          if (w.perfStart !== undefined && seen()) resolve(performance.now() - w.perfStart);
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    { sight, rows: ROWS },
  );
}

const report = (label: string, xs: number[]) =>
  console.log(`${label}: median ${Math.round(median(xs))} ms, runs ${xs.map(Math.round).join(', ')}`);

test('Transactions on a book of 100,000 rows', async ({ page }) => {
  await openShell(page, files.server(), '/overview', { activeBook: bookId });
  const nav = page.getByRole('navigation', { name: 'Main' });

  const firstPage: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await nav.getByRole('link', { name: 'Overview', exact: true }).click();
    await expect(page.locator('.txn-table')).toHaveCount(0);
    await armClock(page, 'click');
    await nav.getByRole('link', { name: 'Transactions', exact: true }).click();
    firstPage.push(await elapsedUntil(page, 'first page'));
  }
  report('first page after choosing the screen (the first run loads the screen code)', firstPage);

  const filtered: number[] = [];
  const filteredRows: number[] = [];
  const accountFilter = page.getByRole('combobox', { name: 'Account' });
  for (let i = 0; i < RUNS; i++) {
    await accountFilter.selectOption('');
    await expect(page.getByRole('columnheader', { name: 'Balance' })).toHaveCount(0);
    await expect(page.locator('.table-loading')).toHaveCount(0);
    await armClock(page, 'change');
    await accountFilter.selectOption({ label: 'Savings (bank)' });
    // Both clocks run from the same change; the page is watched for both at once.
    const [rowsAt, balancesAt] = await Promise.all([
      elapsedUntil(page, 'account page'),
      elapsedUntil(page, 'balances'),
    ]);
    filteredRows.push(rowsAt);
    filtered.push(balancesAt);
  }
  report("first page with the account filter: the account's rows", filteredRows);
  report('first page with the account filter and its running balances', filtered);
  await accountFilter.selectOption('');

  // The rows are read and the file text built before the save dialog asks for a path; the
  // file is written after. The time a person spends in the dialog is left out.
  const exported: number[] = [];
  for (let i = 0; i < 3; i++) {
    const file = join(files.server().dataDir, `all-${i}.csv`);
    await armClock(page, 'click');
    await page.getByRole('button', { name: 'Export' }).click();
    const before = await elapsedUntil(page, 'save dialog');
    await page.getByRole('dialog', { name: 'Save CSV' }).getByRole('textbox').fill(file);
    await armClock(page, 'click');
    await page.getByRole('dialog', { name: 'Save CSV' }).getByRole('button', { name: 'Save' }).click();
    const after = await elapsedUntil(page, 'export done');
    console.log(
      `  export run ${i + 1}: read and build ${Math.round(before)} ms, write ${Math.round(after)} ms`,
    );
    exported.push(before + after);
    expect(statSync(file).size).toBeGreaterThan(ROWS * 100);
  }
  report('CSV export of the whole book (read, build, write)', exported);
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('Accounts and the account reads on a book of 100,000 rows', async ({ page }) => {
  const page1 = buildListTransactions(bookId, { accountId: 'acc_0' });
  const newest = (await select<{ id: string }>(page1.sql, page1.params)).map((r) => r.id);
  const running = buildAccountRunningBalances(bookId, 'acc_0', 100000, newest);
  const count = buildCountTransactions(bookId, { accountId: 'acc_0' });
  const bookPage = buildListTransactions(bookId, {});
  const bookCount = buildCountTransactions(bookId, {});
  const reads: Array<[string, string, unknown[]]> = [
    ['account balances', ACCOUNT_BALANCES_SQL, [bookId]],
    ['first page of one account', page1.sql, page1.params],
    ['count of one account', count.sql, count.params],
    ['first page of the book', bookPage.sql, bookPage.params],
    ['count of the book', bookCount.sql, bookCount.params],
    ['running balances of that page', running.sql, running.params],
  ];
  await timeReads(select, reads);

  await openShell(page, files.server(), '/settings', { activeBook: bookId });
  const balances: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await page.goto(`${files.server().origin}/settings`);
    await expect(page.getByRole('heading', { name: 'Settings', exact: true })).toBeVisible();
    await page.waitForLoadState('networkidle');
    await armClock(page, 'click');
    await page.locator('a[href="/settings/accounts"]').first().click();
    balances.push(
      await page.evaluate(
        () =>
          new Promise<number>((resolve) => {
            const tick = () => {
              const w = window as unknown as { perfStart?: number };
              if (
                w.perfStart !== undefined &&
                document.querySelectorAll('[data-testid="balance"]').length === 4 &&
                !document.querySelector('.list-note[aria-busy="true"]')
              )
                resolve(performance.now() - w.perfStart);
              else requestAnimationFrame(tick);
            };
            tick();
          }),
      ),
    );
  }
  report('Accounts screen until every balance is drawn', balances);
  await expect(page.getByRole('alert')).toHaveCount(0);
});
