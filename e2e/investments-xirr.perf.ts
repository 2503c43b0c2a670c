// Times the Investments list with its XIRR column on 50 holdings of 200 contributions each: the
// back end reads every holding's flows itself and answers a rate per holding and for the whole.
// Prints the read's median and plan, the rates asked as the page once sent them (every flow in
// the call) against the back end's own read, then the list from the click until every rate is
// drawn.
import { expect, test } from '@playwright/test';
import { BOOK_INVESTMENT_FLOWS_SQL } from '../ui/frame/tables/transaction';
import { openShell, seed, serverPerFile } from './harness';
import { armClock, median, timeReads } from './perfReads';

const HOLDINGS = 50;
const CONTRIBUTIONS = 200;

const files = serverPerFile({ unlocked: true });
const { book, account, sql, select } = seed(files.server);
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('SIPs', 1_000);
  await account(bookId, 'acc_0', 'Savings', 'bank', 1, { opening: 100000 });
  // Values typed on 1 Jan 2026 (local noon), each a little above what went in.
  await sql(
    `WITH RECURSIVE h(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM h WHERE i < $1 - 1)
     INSERT INTO investment (id, book_id, name, kind, current_value_minor, value_updated_at, currency_code,
                             created_at, updated_at)
     SELECT printf('inv_%02d', i), $2, 'Fund ' || i, 'equity_mf', $3 * (110 + i % 30) * 5000, $4, 'INR', i + 1, i + 1
       FROM h`,
    [HOLDINGS, bookId, CONTRIBUTIONS, new Date('2026-01-01T12:00:00').getTime()],
  );
  // Weekly contributions from 2022, every tenth a withdrawal.
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 * $2 - 1)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id,
                               created_at, updated_at)
     SELECT printf('txn_%06d', i), $3, date('2022-01-03', '+' || (7 * (i / $1)) || ' days'), 500000, 'INR',
            CASE WHEN (i / $1) % 10 = 9 THEN 'investment_in' ELSE 'investment_out' END, 'acc_0',
            printf('inv_%02d', i % $1), 1700000000000 + i, 1700000000000 + i
       FROM n`,
    [HOLDINGS, CONTRIBUTIONS, bookId],
  );
});

test('Investments list with XIRR: 50 holdings of 200 contributions', async ({ page }) => {
  await timeReads(select, [["every holding's flows", BOOK_INVESTMENT_FLOWS_SQL, [bookId]]]);

  // Every flow sent in the call against the back end reading them, side by side.
  const rows = await select<{ key: string; date: string; amountMinor: number }>(BOOK_INVESTMENT_FLOWS_SQL, [
    bookId,
  ]);
  const closing = Array.from({ length: HOLDINGS }, (_, i) => ({
    key: `inv_${String(i).padStart(2, '0')}`,
    date: '2026-01-01',
    amountMinor: CONTRIBUTIONS * 120 * 5000,
  }));
  const columns = closing.map((c) => {
    const own = rows.filter((r) => r.key === c.key);
    return {
      dates: [...own.map((r) => r.date), c.date],
      amountsMinor: [...own.map((r) => r.amountMinor), c.amountMinor],
    };
  });
  const timed = async (ask: () => Promise<unknown>) => {
    const times: number[] = [];
    for (let i = 0; i < 5; i++) {
      const started = performance.now();
      await ask();
      times.push(performance.now() - started);
    }
    return median(times).toFixed(1);
  };
  const call = files.server().call;
  const sent = await timed(() => call('compute_xirr_sets', { input: { sets: columns } }));
  const read = await timed(() =>
    call('compute_xirr_of_rows', { sql: BOOK_INVESTMENT_FLOWS_SQL, params: [bookId], closing }),
  );
  console.log(`  ${HOLDINGS} rates: every flow sent ${sent} ms, read by the back end ${read} ms`);

  await openShell(page, files.server(), '/overview', { activeBook: bookId });
  const nav = page.getByRole('navigation', { name: 'Main' });
  const runs: number[] = [];
  const driver: number[] = [];
  for (let i = 0; i < 7; i++) {
    await nav.getByRole('link', { name: 'Overview', exact: true }).click();
    await expect(page.getByRole('table', { name: 'Holdings' })).toHaveCount(0);
    await armClock(page);
    const started = await page.evaluate(() => performance.now());
    await nav.getByRole('link', { name: 'Investments', exact: true }).click();
    // Checked every frame, in the page: an expect's retry steps would round the time up to its
    // next try, and the driver's round trips would add theirs.
    const handle = await page.waitForFunction(
      (n) => {
        const start = (window as unknown as { perfStart?: number }).perfStart;
        const drawn =
          document.querySelectorAll('table[aria-label="Holdings"] tbody td.amount .inv-xirr').length === n &&
          document.querySelectorAll('.inv-summary .inv-xirr').length === 1;
        return start !== undefined && drawn ? performance.now() - start : false;
      },
      HOLDINGS,
      { polling: 'raf' },
    );
    runs.push((await handle.jsonValue()) as number);
    driver.push((await page.evaluate(() => performance.now())) - started);
  }
  const rates = page.getByRole('table', { name: 'Holdings' }).locator('tbody td.amount .inv-xirr');
  await expect(rates).toHaveCount(HOLDINGS);
  await expect(rates.first()).toHaveText(/%/);
  console.log(
    `Investments list with XIRR, from the click until every rate is drawn: median ${Math.round(median(runs))} ms, runs ${runs.map(Math.round).join(', ')}`,
  );
  console.log(
    `  as the test driver sees it (its checks before the click and its round trips after): median ${Math.round(median(driver))} ms`,
  );
});
