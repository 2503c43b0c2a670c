// Times the Overview on a book of 100,000 transactions: from choosing the screen until its
// tiles, chart and three panels are drawn, and from a month step until the new month is drawn.
// Prints the figures and the cash-flow query's plan; asserts only that each run showed what it
// should and that the plan seeks the book's live rows of the months by index.
import { expect, test, type Page } from '@playwright/test';
import {
  CASH_FLOW_SQL,
  LATEST_OF_RECURRENCE_SQL,
  LOAN_PROGRESS_SQL,
  MONTH_SUMS_SQL,
  RECENT_SQL,
  RECURRENCES_SQL,
  SCHEDULED_EMI_SQL,
} from '../ui/screens/overview/data';
import { LENDING_SELECT } from '../ui/frame/tables/lending';
import { openShell, seed, serverPerFile } from './harness';

const ROWS = 100_000;
const RUNS = 7;

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);
let bookId: string;
let emptyId: string;

test.beforeAll(async () => {
  bookId = await book('Big', 1_000);
  emptyId = await book('Empty', 500);
  for (const [i, name] of ['Savings', 'Wallet', 'Card', 'Salary account'].entries())
    await account(bookId, `acc_${i}`, name, 'bank', i + 1, { opening: 100000 });
  await category(bookId, 'cat_0', 'Groceries', 'expense', 'var(--cat-food)');
  for (let i = 0; i < 5; i++)
    await sql(
      `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                         emi_minor, revolving, currency_code, status, created_at, updated_at)
       VALUES ($1, $2, 'acc_0', $3, 'personal', 50000000, 9, 120, '2020-01-01', 600000, 0, 'INR', 'active', 1, 1)`,
      [`loan_${i}`, bookId, `Loan ${i}`],
    );
  // Six monthly rules; the ones without a template read their latest transaction.
  for (let i = 0; i < 6; i++)
    await sql(
      `INSERT INTO recurrence (id, book_id, frequency, interval, day_of_month, start_date, rrule, created_at, updated_at,
                               template_amount_minor, template_type, template_notes)
       VALUES ($1, $2, 'monthly', 1, $3, '2020-01-01', 'RRULE:FREQ=MONTHLY', $4, $4, $5, $6, $7)`,
      [
        `rec_${i}`,
        bookId,
        1 + i * 5,
        i,
        i % 2 ? 150000 : null,
        i % 2 ? 'expense' : null,
        i % 2 ? 'Rule' : null,
      ],
    );
  for (let i = 0; i < 20; i++)
    await sql(
      `INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, status, created_at, updated_at)
       VALUES ($1, $2, $3, $4, 100000, '2025-01-01', 'open', 1, 1)`,
      [`lend_${i}`, bookId, `Person ${i}`, i % 3 ? 'receivable' : 'payable'],
    );
  // Six and a half years of dates; a seventh transfers, some pay a loan or a rule.
  const started = performance.now();
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                                    transfer_account_id, loan_id, recurrence_id, notes, created_at, updated_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE i % 7 WHEN 0 THEN 'income' WHEN 1 THEN 'transfer' WHEN 2 THEN 'investment_out' ELSE 'expense' END,
                 CASE WHEN i % 7 > 1 THEN 'cat_0' END,
                 'acc_' || (i % 4), CASE i % 7 WHEN 1 THEN 'acc_' || ((i + 1) % 4) END,
                 CASE WHEN i % 97 = 3 THEN 'loan_' || (i % 5) END,
                 CASE WHEN i % 89 = 5 THEN 'rec_' || (i % 6) END,
                 'Row ' || i, 1700000000000 + i, 1700000000000 + i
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

/** Milliseconds from the armed event until the overview of `title` is drawn, checked every frame. */
async function elapsedUntilDrawn(page: Page, title: string, recentRows = 8): Promise<number> {
  return page.evaluate(
    ({ title, recentRows }) =>
      new Promise<number>((resolve) => {
        const drawn = () =>
          document.querySelector('main h1')?.textContent === title &&
          !document.querySelector('.overview-stale') &&
          document.querySelectorAll('.overview-tile').length === (recentRows ? 6 : 4) &&
          document.querySelectorAll('.cashflow-chart path.line-income').length === 1 &&
          document.querySelectorAll('.panel').length === 3 &&
          document.querySelectorAll('.panel-row').length >= recentRows;
        const tick = () => {
          const w = window as unknown as { perfStart?: number };
          if (w.perfStart !== undefined && drawn()) resolve(performance.now() - w.perfStart);
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    { title, recentRows },
  );
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? NaN;
const report = (label: string, xs: number[]) =>
  console.log(`${label}: median ${Math.round(median(xs))} ms, runs ${xs.map(Math.round).join(', ')}`);

test('Overview on a book of 100,000 transactions', async ({ page }) => {
  const plan = await select<{ detail: string }>(`EXPLAIN QUERY PLAN ${CASH_FLOW_SQL}`, [
    bookId,
    '2025-04-01',
    '2026-03-31',
  ]);
  console.log(`cash-flow plan: ${plan.map((p) => p.detail).join(' | ')}`);
  // The twelve months are one range of the book's live rows: the index led by book, deleted_at
  // and date seeks straight to it (the plain book/date one would also visit every deleted row of
  // the range). Whichever index the planner takes, the rows must be sought, never scanned.
  expect(plan.map((p) => p.detail)).toContainEqual(
    expect.stringMatching(
      /^SEARCH transaction_ USING (COVERING )?INDEX read_idx_txn_book_live \(book_id=\? AND deleted_at=\? AND date>\? AND date<\?\)$/,
    ),
  );
  expect(plan.some((p) => /^SCAN transaction_/.test(p.detail))).toBe(false);

  // Each read alone, through the bridge (median of 5).
  const reads: Array<[string, string, unknown[]]> = [
    ['month sums', MONTH_SUMS_SQL, [bookId, '2026-03-01', '2026-03-31']],
    ['scheduled EMI', SCHEDULED_EMI_SQL, [bookId]],
    ['cash flow', CASH_FLOW_SQL, [bookId, '2025-04-01', '2026-03-31']],
    ['recent 8', RECENT_SQL, [bookId, 8]],
    ['recurrences', RECURRENCES_SQL, [bookId]],
    ['latest of a rule paid lately', LATEST_OF_RECURRENCE_SQL, [bookId, 'rec_0']],
    ['latest of a rule never paid', LATEST_OF_RECURRENCE_SQL, [bookId, 'rec_never']],
    ['loan progress', LOAN_PROGRESS_SQL, [bookId]],
    ['lending', `${LENDING_SELECT} WHERE book_id = $1 AND deleted_at IS NULL`, [bookId]],
  ];
  for (const [label, text, params] of reads) {
    const times: number[] = [];
    for (let i = 0; i < 5; i++) {
      const started = performance.now();
      await select(text, params);
      times.push(performance.now() - started);
    }
    console.log(`  read ${label}: median ${median(times).toFixed(1)} ms`);
  }

  await page.clock.setFixedTime(new Date(2026, 2, 15, 10));
  await openShell(page, files.server(), '/settings');

  // The same road on an empty book gives the ratio that the data costs.
  const timeOpening = async (id: string, rows: number) => {
    const times: number[] = [];
    await page.evaluate(([key, text]) => localStorage.setItem(key, text), [
      'varnel.activeBook',
      JSON.stringify({ state: { activeBookId: id }, version: 1 }),
    ] as const);
    for (let i = 0; i < RUNS; i++) {
      // A light screen between runs, and nothing left running in the back end.
      await page.goto(`${files.server().origin}/settings`);
      await expect(page.getByRole('heading', { name: 'Settings', exact: true })).toBeVisible();
      await page.waitForLoadState('networkidle');
      await armClock(page, 'click');
      await page.getByRole('link', { name: 'Overview', exact: true }).click();
      times.push(await elapsedUntilDrawn(page, 'March 2026', rows));
    }
    return times;
  };
  const empty = await timeOpening(emptyId, 0);
  const opened = await timeOpening(bookId, 8);
  report('empty book: all tiles, chart and panels after choosing the screen', empty);
  report('100,000 rows: all tiles, chart and panels after choosing the screen', opened);
  console.log(`ratio 100,000 rows / empty: ${(median(opened) / median(empty)).toFixed(2)}`);

  const stepped: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const [button, title] = i % 2 ? ['Next month', 'March 2026'] : ['Previous month', 'February 2026'];
    await armClock(page, 'click');
    await page.getByRole('button', { name: button }).click();
    stepped.push(await elapsedUntilDrawn(page, title, 8));
  }
  report('a month step until the new month is drawn', stepped);
  await expect(page.getByRole('alert')).toHaveCount(0);
});
