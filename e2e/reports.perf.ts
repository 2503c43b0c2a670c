// Times the Reports screen on a book of 100,000 transactions: the year-by-category read through
// the bridge on the plain book/date index and on the report index, and each view from choosing
// it until its table is drawn. Prints the figures; asserts only what each run showed and that
// the year's sums are a range of the report index.
import { expect, test, type Page } from '@playwright/test';
import { ACCOUNT_BALANCES_SQL } from '../ui/frame/accountBalances';
import { MOVES_SINCE_VALUE_SQL } from '../ui/frame/holdingValue';
import {
  ACCOUNT_MOVES_SQL,
  CATEGORY_SUMS_SQL,
  LOAN_PAYMENTS_SQL,
  MONTH_SUMS_SQL,
  TAG_SUMS_SQL,
} from '../ui/screens/reports/data';
import { tagReport, type TagsSum } from '../ui/screens/reports/model';
import { openShell, seed, serverPerFile } from './harness';
import { median } from './perfReads';

const ROWS = 100_000;
const RUNS = 7;
const READS = 15;

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('Big', 1_000);
  for (const [i, name] of ['Savings', 'Wallet', 'Card', 'Salary account'].entries())
    await account(bookId, `acc_${i}`, name, 'bank', i + 1, { opening: 100000 });
  // Twelve top-level categories of each kind, each with two children.
  for (let i = 0; i < 12; i++) {
    for (const kind of ['expense', 'income']) {
      await category(bookId, `cat_${kind}_${i}`, `${kind} ${i}`, kind);
      for (const c of [0, 1]) {
        await category(bookId, `cat_${kind}_${i}_${c}`, `${kind} ${i}.${c}`, kind);
        await sql('UPDATE category SET parent_id = $1 WHERE id = $2', [
          `cat_${kind}_${i}`,
          `cat_${kind}_${i}_${c}`,
        ]);
      }
    }
  }
  // Three loans, each paid by about 380 of the expense rows.
  for (let i = 0; i < 3; i++)
    await sql(
      `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                         emi_minor, revolving, currency_code, status, created_at, updated_at)
       VALUES ($1, $2, 'acc_0', $3, 'personal', 50000000, 9, 60, '2020-01-01', 1038000, 0, 'INR', 'active', 1, 1)`,
      [`loan_${i}`, bookId, `Loan ${i}`],
    );
  // Six and a half years of dates; a seventh transfers; one in ten is deleted; some carry tags.
  const started = performance.now();
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                                    transfer_account_id, loan_id, notes, tags, created_at, updated_at, deleted_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE i % 7 WHEN 0 THEN 'income' WHEN 1 THEN 'transfer' WHEN 2 THEN 'investment_out' ELSE 'expense' END,
                 CASE i % 7 WHEN 0 THEN 'cat_income_' || (i % 12) || CASE i % 3 WHEN 0 THEN '' ELSE '_' || (i % 2) END
                            WHEN 1 THEN NULL WHEN 2 THEN NULL
                            ELSE CASE WHEN i % 29 = 0 THEN NULL
                                      ELSE 'cat_expense_' || (i % 12) || CASE i % 3 WHEN 0 THEN '' ELSE '_' || (i % 2) END END END,
                 'acc_' || (i % 4), CASE i % 7 WHEN 1 THEN 'acc_' || ((i + 1) % 4) END,
                 CASE WHEN i % 7 >= 3 AND i % 50 = 3 THEN 'loan_' || (i % 3) END,
                 'Row ' || i, CASE i % 5 WHEN 0 THEN 'trip ' || (i % 20) WHEN 1 THEN 'home; kids' END,
                 1700000000000 + i, 1700000000000 + i, CASE WHEN i % 10 = 9 THEN 1 END
            FROM n`,
    [ROWS, bookId],
  );
  console.log(`seed: ${ROWS} rows in ${Math.round(performance.now() - started)} ms`);
});

const FY = ['2025-04-01', '2026-03-31'];

// Each distinct tags text cut at its ";"s by a recursive CTE, and summed per lower-cased tag.
const TAG_SPLIT_SQL = `WITH RECURSIVE texts AS (${TAG_SUMS_SQL}),
parts(tags, totalMinor, count, tag, rest) AS (
  SELECT tags, totalMinor, count, '', tags || ';' FROM texts WHERE tags IS NOT NULL
  UNION ALL
  SELECT tags, totalMinor, count, trim(substr(rest, 1, instr(rest, ';') - 1)), substr(rest, instr(rest, ';') + 1)
    FROM parts WHERE rest <> '')
SELECT tag, SUM(totalMinor) AS totalMinor, SUM(count) AS count
  FROM (SELECT DISTINCT tags, lower(tag) AS tag, totalMinor, count FROM parts WHERE tag <> '')
 GROUP BY tag`;

/** Median of warm runs of one read through the bridge, with its plan. */
async function timeRead(label: string, text: string, params: unknown[]): Promise<number> {
  const plan = await select<{ detail: string }>(`EXPLAIN QUERY PLAN ${text}`, params);
  await select(text, params);
  const times: number[] = [];
  for (let i = 0; i < READS; i++) {
    const started = performance.now();
    await select(text, params);
    times.push(performance.now() - started);
  }
  const ms = median(times);
  console.log(`  read ${label}: median ${ms.toFixed(1)} ms; plan: ${plan.map((p) => p.detail).join(' | ')}`);
  return ms;
}

/** Medians of warm runs of several reads through the bridge, one run of each in turn. */
async function timeInTurns(texts: string[], params: unknown[]): Promise<number[]> {
  const times = texts.map(() => [] as number[]);
  for (const text of texts) await select(text, params);
  for (let i = 0; i < READS * 2; i++) {
    for (const [k, text] of texts.entries()) {
      const started = performance.now();
      await select(text, params);
      times[k]!.push(performance.now() - started);
    }
  }
  return times.map(median);
}

/**
 * Milliseconds from the armed click until `minRows` of `selector` are drawn (and, given `line`,
 * that element holds a count), checked every frame.
 */
async function elapsedUntil(page: Page, selector: string, minRows: number, line?: string): Promise<number> {
  return page.evaluate(
    ({ selector, minRows, line }) =>
      new Promise<number>((resolve) => {
        const tick = () => {
          const w = window as unknown as { perfStart?: number };
          const drawn =
            !document.querySelector('.report-stale') &&
            document.querySelectorAll(selector).length >= minRows &&
            (line === undefined ||
              /\d transactions?\b/.test(document.querySelector(line)?.textContent ?? ''));
          if (w.perfStart !== undefined && drawn) resolve(performance.now() - w.perfStart);
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    { selector, minRows, line },
  );
}

async function armClock(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { perfStart?: number };
    w.perfStart = undefined;
    window.addEventListener('click', () => (w.perfStart = performance.now()), { capture: true, once: true });
  });
}

const report = (label: string, xs: number[]) =>
  console.log(`${label}: median ${Math.round(median(xs))} ms, runs ${xs.map(Math.round).join(', ')}`);

test('Reports on a book of 100,000 transactions', async ({ page }) => {
  const params = [bookId, ...FY];
  // Each read also held to the book/date index, as it ran before the report index.
  const onDateIndex = (text: string) =>
    text.replace('FROM transaction_', 'FROM transaction_ INDEXED BY read_idx_txn_book_live');
  const spendingOnly = CATEGORY_SUMS_SQL.replace(
    "type IN ('expense', 'income', 'investment_out', 'investment_in')",
    "type = 'expense'",
  );
  console.log("a year's spending by category, through the bridge (warm):");
  const before = await timeRead('on the book/date index', onDateIndex(spendingOnly), params);
  const after = await timeRead('on the report index', spendingOnly, params);
  console.log(`  ratio: ${(before / after).toFixed(2)}`);
  console.log('the By category read (spending, income and investments at once):');
  await timeRead('on the book/date index', onDateIndex(CATEGORY_SUMS_SQL), params);
  await timeRead('on the report index', CATEGORY_SUMS_SQL, params);
  await timeRead('by month', MONTH_SUMS_SQL, params);
  // The rows sharing a tags text are summed in the read, so the page splits only the distinct
  // texts. Splitting them in SQL as well, for comparison, the two reads taking turns:
  const [asRead = NaN, splitInSql = NaN] = await timeInTurns([TAG_SUMS_SQL, TAG_SPLIT_SQL], params);
  console.log(
    `  read by tag: median ${asRead.toFixed(1)} ms; split in SQL: median ${splitInSql.toFixed(1)} ms`,
  );
  const sums = await select<TagsSum>(TAG_SUMS_SQL, params);
  const splits: number[] = [];
  for (let i = 0; i < READS; i++) {
    const started = performance.now();
    tagReport(sums);
    splits.push(performance.now() - started);
  }
  console.log(`  by tag: the page's split of ${sums.length} texts: median ${median(splits).toFixed(2)} ms`);
  await timeRead('net worth: balances today', ACCOUNT_BALANCES_SQL, [bookId]);
  await timeRead('net worth: account moves of 12 months', ACCOUNT_MOVES_SQL, [bookId, '2025-03-31']);
  // The EMI payments as they were read before their index: without it, the book named with a
  // unary plus.
  await sql('DROP INDEX read_idx_txn_loan_payments');
  await timeRead(
    'net worth: EMI payments, before their index',
    LOAN_PAYMENTS_SQL.replace('WHERE book_id', 'WHERE +book_id'),
    [bookId],
  );
  await sql(
    'CREATE INDEX read_idx_txn_loan_payments ON transaction_ (book_id, type, deleted_at, loan_id, date) WHERE loan_id IS NOT NULL',
  );
  await timeRead('net worth: EMI payments, on their index', LOAN_PAYMENTS_SQL, [bookId]);
  await timeRead("net worth: holdings' moves since their value", MOVES_SINCE_VALUE_SQL, [bookId]);
  const plan = await select<{ detail: string }>(`EXPLAIN QUERY PLAN ${CATEGORY_SUMS_SQL}`, params);
  expect(plan.map((p) => p.detail)).toContainEqual(
    expect.stringContaining('COVERING INDEX report_idx_txn_book_type_date'),
  );

  await page.clock.setFixedTime(new Date(2026, 2, 15, 10));
  await openShell(page, files.server(), '/reports', { activeBook: bookId });
  await expect(page.getByRole('region', { name: 'Spending by category' })).toBeVisible();

  const views: Array<[string, string, number]> = [
    ['By month', '.report-table tbody tr', 12],
    ['By tag', '.report-table tbody tr', 6],
    ['Net worth', '.report-table tbody tr', 12],
    ['By category', '.report-table tbody tr', 24],
  ];
  for (const [link, selector, rows] of views) {
    const times: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      // Away to another view first, so each run draws its view afresh.
      const away = link === 'By category' ? 'By month' : 'By category';
      await page.getByRole('link', { name: away, exact: true }).click();
      await page.waitForLoadState('networkidle');
      await expect(page.locator('.report-stale')).toHaveCount(0);
      await armClock(page);
      await page.getByRole('link', { name: link, exact: true }).click();
      times.push(await elapsedUntil(page, selector, rows));
    }
    report(`${link}: drawn after choosing it`, times);
  }

  const periods: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const next = i % 2 ? 'this-fy' : 'last-fy';
    await page.evaluate(() => ((window as unknown as { perfStart?: number }).perfStart = performance.now()));
    await page.getByLabel('Period').selectOption(next);
    periods.push(await elapsedUntil(page, '.report-table tbody tr', 24));
  }
  report('By category: another financial year drawn after choosing it', periods);

  // A figure's link to its rows: from the click until the Transactions page shows its rows and
  // their count line.
  const drills: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await expect(page.locator('.report-table tbody tr')).not.toHaveCount(0);
    await expect(page.locator('.report-stale')).toHaveCount(0);
    await armClock(page);
    await page.getByRole('link', { name: `expense ${i}`, exact: true }).click();
    drills.push(await elapsedUntil(page, '.txn-row', 1, '.count-line'));
    await page.goBack();
  }
  report('Drill-down from a category to its Transactions rows and count', drills);
  await expect(page.getByRole('alert')).toHaveCount(0);
});
