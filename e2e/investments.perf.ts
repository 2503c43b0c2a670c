// Times the Investments screen's reads on a book of 100,000 rows, one in fifty of them a
// contribution or withdrawal of one of eight holdings: what the book put into each holding (the
// list) and one holding's rows (its detail page). Prints each read's median and plan, then the
// two screens from the click until drawn (checked every frame); asserts only that each showed
// what it should.
import { expect, test, type Page } from '@playwright/test';
import { BOOK_INVESTMENT_FLOWS_SQL, INVESTMENT_TRANSACTIONS_SQL } from '../ui/frame/tables/transaction';
import { INVESTED_BY_INVESTMENT_SQL } from '../ui/screens/investments/data';
import { openShell, seed, serverPerFile } from './harness';
import { armClock, median, timeReads } from './perfReads';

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

// Both waits below are checked every frame: an expect's retry steps would round a time up to its
// next try. Each answers the milliseconds since the armed click once the screen is drawn.

/** The list: every holding's row, the summary's four tiles and its portfolio rate. */
async function listDrawn(page: Page, holdings: number): Promise<number> {
  const handle = await page.waitForFunction(
    (holdings) => {
      const start = (window as unknown as { perfStart?: number }).perfStart;
      const drawn =
        document.querySelectorAll('table[aria-label="Holdings"] tbody tr').length === holdings &&
        document.querySelectorAll('.inv-summary .inv-tile').length === 4 &&
        document.querySelector('.inv-summary .inv-xirr, .inv-summary .inv-why') !== null;
      return start !== undefined && drawn ? performance.now() - start : false;
    },
    holdings,
    { polling: 'raf', timeout: 60_000 },
  );
  return (await handle.jsonValue()) as number;
}

/** The detail: the heading counting every contribution, its rows and the rate's tile. */
async function detailDrawn(page: Page, contributions: number): Promise<number> {
  const handle = await page.waitForFunction(
    (contributions) => {
      const start = (window as unknown as { perfStart?: number }).perfStart;
      const heading = [...document.querySelectorAll('.inv-contributions h2')].some(
        (h) => h.textContent === `Contributions (${contributions})`,
      );
      const drawn =
        heading &&
        document.querySelectorAll('.inv-contributions tbody tr').length > 0 &&
        document.querySelector('.inv-detail-tiles .inv-xirr, .inv-detail-tiles .inv-why') !== null;
      return start !== undefined && drawn ? performance.now() - start : false;
    },
    contributions,
    { polling: 'raf', timeout: 60_000 },
  );
  return (await handle.jsonValue()) as number;
}

test('Investments on a book of 100,000 rows', async ({ page }) => {
  const reads: Array<[string, string, unknown[]]> = [
    ['invested by holding', INVESTED_BY_INVESTMENT_SQL, [bookId]],
    ["one holding's rows", INVESTMENT_TRANSACTIONS_SQL, ['inv_3']],
    ["every holding's flows", BOOK_INVESTMENT_FLOWS_SQL, [bookId]],
  ];
  await timeReads(select, reads);

  await openShell(page, files.server(), '/overview', { activeBook: bookId });
  const nav = page.getByRole('navigation', { name: 'Main' });
  const list: number[] = [];
  const detail: number[] = [];
  for (let i = 0; i < 7; i++) {
    await nav.getByRole('link', { name: 'Overview', exact: true }).click();
    await expect(page.getByRole('table', { name: 'Holdings' })).toHaveCount(0);
    await armClock(page);
    await nav.getByRole('link', { name: 'Investments', exact: true }).click();
    list.push(await listDrawn(page, HOLDINGS));
    await armClock(page);
    await page.getByRole('link', { name: 'Fund 3' }).click();
    detail.push(await detailDrawn(page, ROWS / 25 / HOLDINGS));
  }
  await expect(page.getByRole('heading', { name: `Contributions (${ROWS / 25 / HOLDINGS})` })).toBeVisible();
  await expect(page.getByRole('alert')).toHaveCount(0);
  console.log(
    `Investments list until drawn: median ${Math.round(median(list))} ms, runs ${list.map(Math.round).join(', ')}`,
  );
  console.log(
    `holding detail until drawn: median ${Math.round(median(detail))} ms, runs ${detail.map(Math.round).join(', ')}`,
  );
});
