// Times the Investments screen's reads on a book of 100,000 rows, one in fifty of them a
// contribution or withdrawal of one of eight holdings: what the book put into each holding (the
// list) and one holding's rows (its detail page). Prints each read's median and plan, then the
// two screens until drawn; asserts only that each showed what it should.
import { expect, test } from '@playwright/test';
import { INVESTMENT_TRANSACTIONS_SQL } from '../ui/frame/tables/transaction';
import { INVESTED_BY_INVESTMENT_SQL } from '../ui/screens/investments/data';
import { openShell, seed, serverPerFile } from './harness';
import { median, timeReads } from './perfReads';

const ROWS = 100_000;
const HOLDINGS = 8;

const files = serverPerFile({ unlocked: true });
const { book, account, sql, select } = seed(files.server);
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('Big', 1_000);
  await account(bookId, 'acc_0', 'Savings', 'bank', 1, { opening: 100000 });
  await account(bookId, 'acc_1', 'Wallet', 'cash', 2);
  for (let i = 0; i < HOLDINGS; i++)
    await sql(
      `INSERT INTO investment (id, book_id, name, kind, current_value_minor, currency_code, created_at, updated_at)
       VALUES ($1, $2, $3, 'mutual_fund', 500000, 'INR', $4, $4)`,
      [`inv_${i}`, bookId, `Fund ${i}`, i + 1],
    );
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id,
                                    notes, created_at, updated_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE WHEN i % 50 = 0 THEN 'investment_out' WHEN i % 50 = 25 THEN 'investment_in'
                      WHEN i % 7 = 0 THEN 'income' ELSE 'expense' END,
                 'acc_' || (i % 2), CASE WHEN i % 25 = 0 THEN 'inv_' || (i / 25 % $3) END,
                 'Row ' || i, 1700000000000 + i, 1700000000000 + i
            FROM n`,
    [ROWS, bookId, HOLDINGS],
  );
});

test('Investments on a book of 100,000 rows', async ({ page }) => {
  const reads: Array<[string, string, unknown[]]> = [
    ['invested by holding', INVESTED_BY_INVESTMENT_SQL, [bookId]],
    ["one holding's rows", INVESTMENT_TRANSACTIONS_SQL, ['inv_3']],
  ];
  await timeReads(select, reads);

  await openShell(page, files.server(), '/overview', { activeBook: bookId });
  const nav = page.getByRole('navigation', { name: 'Main' });
  const list: number[] = [];
  const detail: number[] = [];
  for (let i = 0; i < 5; i++) {
    await nav.getByRole('link', { name: 'Overview', exact: true }).click();
    let started = await page.evaluate(() => performance.now());
    await nav.getByRole('link', { name: 'Investments', exact: true }).click();
    await expect(page.getByRole('table', { name: 'Holdings' }).locator('tbody tr')).toHaveCount(HOLDINGS);
    await expect(page.getByRole('region', { name: 'Summary' })).toBeVisible();
    list.push((await page.evaluate(() => performance.now())) - started);
    started = await page.evaluate(() => performance.now());
    await page.getByRole('link', { name: 'Fund 3' }).click();
    await expect(
      page.getByRole('heading', { name: `Contributions (${ROWS / 25 / HOLDINGS})` }),
    ).toBeVisible();
    detail.push((await page.evaluate(() => performance.now())) - started);
  }
  // Times include Playwright's round trips (a few ms each); the read medians above are the
  // database's part.
  console.log(
    `Investments list until drawn: median ${Math.round(median(list))} ms, runs ${list.map(Math.round).join(', ')}`,
  );
  console.log(
    `holding detail until drawn: median ${Math.round(median(detail))} ms, runs ${detail.map(Math.round).join(', ')}`,
  );
});
