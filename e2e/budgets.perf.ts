// Times the Budgets screen on a book of 100,000 transactions: the month view from choosing the
// screen until its rows are drawn, a month step, and the financial-year view. Eight categories
// carry their rollover from the first month of the data, the longest read the month view makes.
// Prints the figures and the spending read's plan; asserts only what each run showed and that
// the read seeks its index.
import { expect, test, type Page } from '@playwright/test';
import {
  EXPENSE_BY_CATEGORY_SINCE_SQL,
  EXPENSE_BY_MONTH_AND_CATEGORY_SQL,
} from '../ui/frame/tables/transaction';
import { openShell, seed, serverPerFile } from './harness';
import { median, timeReads } from './perfReads';

const ROWS = 100_000;
const RUNS = 7;
const CATEGORIES = 8;

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('Big', 1_000);
  await account(bookId, 'acc_0', 'Savings', 'bank', 1);
  for (let i = 0; i < CATEGORIES; i++) {
    await category(bookId, `cat_${i}`, `Category ${i}`, 'expense');
    await sql(
      `INSERT INTO budget (id, book_id, category_id, month, amount_minor, created_at, updated_at)
       VALUES ($1, $2, $3, '2020-01', 5000000, 1, 1), ($4, $2, $3, '2024-04', 6000000, 2, 2)`,
      [`bud_a${i}`, bookId, `cat_${i}`, `bud_b${i}`],
    );
    await sql(
      `INSERT INTO budget_rollover (category_id, book_id, rollover, created_at, updated_at) VALUES ($1, $2, 1, 1, 1)`,
      [`cat_${i}`, bookId],
    );
  }
  // Six and a half years of dates, five in seven of them expenses spread over the categories.
  const started = performance.now();
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                                    created_at, updated_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE i % 7 WHEN 0 THEN 'income' WHEN 1 THEN 'transfer' ELSE 'expense' END,
                 CASE WHEN i % 7 > 1 THEN 'cat_' || (i % $3) END, 'acc_0', 1700000000000 + i, 1700000000000 + i
            FROM n`,
    [ROWS, bookId, CATEGORIES],
  );
  console.log(`seed: ${ROWS} rows in ${Math.round(performance.now() - started)} ms`);
});

async function armClock(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { perfStart?: number };
    w.perfStart = undefined;
    window.addEventListener('click', () => (w.perfStart = performance.now()), { capture: true, once: true });
  });
}

/** Milliseconds from the armed click until `title` is drawn with `selector` matching `count` nodes. */
function elapsedUntilDrawn(page: Page, title: string, selector: string, count: number): Promise<number> {
  return page.evaluate(
    ({ title, selector, count }) =>
      new Promise<number>((resolve) => {
        const tick = () => {
          const w = window as unknown as { perfStart?: number };
          const drawn =
            document.querySelector('main h1')?.textContent === title &&
            !document.querySelector('main [aria-busy="true"]') &&
            document.querySelectorAll(selector).length === count;
          if (w.perfStart !== undefined && drawn) resolve(performance.now() - w.perfStart);
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    { title, selector, count },
  );
}

const report = (label: string, xs: number[]) =>
  console.log(`${label}: median ${Math.round(median(xs))} ms, runs ${xs.map(Math.round).join(', ')}`);

test('Budgets on a book of 100,000 transactions', async ({ page }) => {
  const plan = await select<{ detail: string }>(`EXPLAIN QUERY PLAN ${EXPENSE_BY_MONTH_AND_CATEGORY_SQL}`, [
    bookId,
    '2020-01-01',
    '2026-03-31',
  ]);
  expect(plan.map((p) => p.detail)).toContainEqual(
    expect.stringMatching(/^SEARCH transaction_ USING COVERING INDEX budget_idx_txn_spending /),
  );
  await timeReads(select, [
    ['spending of a month', EXPENSE_BY_MONTH_AND_CATEGORY_SQL, [bookId, '2026-03-01', '2026-03-31']],
    [
      'what eight rollovers carry (six years)',
      EXPENSE_BY_CATEGORY_SINCE_SQL,
      [
        bookId,
        '2024-04-01',
        '2026-03-01',
        JSON.stringify(
          Object.fromEntries(Array.from({ length: CATEGORIES }, (_, i) => [`cat_${i}`, '2024-04-01'])),
        ),
      ],
    ],
    ['spending of a financial year', EXPENSE_BY_MONTH_AND_CATEGORY_SQL, [bookId, '2025-04-01', '2026-03-31']],
  ]);

  await page.clock.setFixedTime(new Date(2026, 2, 15, 10));
  await openShell(page, files.server(), '/settings', { activeBook: bookId });
  const month: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await page.goto(`${files.server().origin}/settings`);
    await expect(page.getByRole('heading', { name: 'Settings', exact: true })).toBeVisible();
    await page.waitForLoadState('networkidle');
    await armClock(page);
    await page.getByRole('link', { name: 'Budgets', exact: true }).click();
    month.push(await elapsedUntilDrawn(page, 'March 2026', '.budget-row', CATEGORIES));
  }
  report('100,000 rows: month view after choosing the screen', month);

  const stepped: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const [button, title] = i % 2 ? ['Next →', 'March 2026'] : ['← Prev', 'February 2026'];
    await armClock(page);
    await page.getByRole('button', { name: button }).click();
    stepped.push(await elapsedUntilDrawn(page, title, '.budget-row', CATEGORIES));
  }
  report('100,000 rows: a month step until the new month is drawn', stepped);

  const year: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    await armClock(page);
    await page.getByRole('button', { name: 'Financial year' }).click();
    year.push(await elapsedUntilDrawn(page, 'FY 2025-26', '.budget-year tbody tr', CATEGORIES * 2));
    await page.getByRole('button', { name: 'Month', exact: true }).click();
    await expect(page.locator('.budget-row')).toHaveCount(CATEGORIES);
  }
  report('100,000 rows: financial-year view after choosing it', year);
  await expect(page.getByRole('alert')).toHaveCount(0);
});
