// Times the loan detail page of a 360-month loan: from the click on the loan in the list until
// the balance chart is drawn and the first schedule page is on screen. The book holds 5,000
// expense rows, 120 of them the loan's payments, so the paid count reads a full 1,000 rows.
// Prints the figures; asserts only that each run showed what it should.
import { expect, test, type Page } from '@playwright/test';
import { openShell, seed, serverPerFile } from './harness';

const RUNS = 7;

const files = serverPerFile({ unlocked: true });
const { book, account, sql } = seed(files.server);
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('Big', 1_000);
  await account(bookId, 'acc_0', 'Savings', 'bank', 1);
  await sql(
    `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                       emi_minor, revolving, currency_code, status, created_at, updated_at)
     VALUES ('loan_long', $1, 'acc_0', 'Thirty years', 'mortgage', 750000000, 8.4, 360, '2020-01-15', 5714000, 0, 'INR', 'active', 1, 1)`,
    [bookId],
  );
  // The payments are the newest rows, so all 120 fall among the 1,000 the page reads.
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, loan_id, created_at, updated_at)
     SELECT printf('txn_%05d', i), $1,
            CASE WHEN i < 120 THEN date('2024-06-15', '+' || i || ' days') ELSE date('2020-02-15', '+' || (i % 1500) || ' days') END,
            100 + i, 'INR', 'expense', 'acc_0', CASE WHEN i < 120 THEN 'loan_long' END, i, i FROM n`,
    [bookId],
  );
});

/** Milliseconds from the click until the chart and the first twelve schedule rows are drawn. */
function untilDrawn(page: Page): Promise<number> {
  return page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const w = window as unknown as { perfStart?: number };
        const drawn = () =>
          (document.querySelector('.chart-line-rest')?.getAttribute('d') ?? '') !== '' &&
          document.querySelectorAll('.schedule-table tbody tr').length === 12 &&
          (document.querySelector('.schedule-card .card-title')?.textContent ?? '').endsWith('of 360');
        const tick = () => {
          if (w.perfStart !== undefined && drawn()) resolve(performance.now() - w.perfStart);
          else requestAnimationFrame(tick);
        };
        tick();
      }),
  );
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)] ?? NaN;

test('the detail page of a 360-month loan', async ({ page }) => {
  await openShell(page, files.server(), '/loans', { activeBook: bookId });
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const open = page.getByRole('link', { name: 'Open Thirty years loan detail' });
    await expect(open).toBeVisible();
    await page.evaluate(() => {
      const w = window as unknown as { perfStart?: number };
      w.perfStart = undefined;
      window.addEventListener('click', () => (w.perfStart = performance.now()), {
        capture: true,
        once: true,
      });
    });
    await open.click();
    times.push(await untilDrawn(page));
    await expect(page.getByTestId('payments')).toHaveText('120 / 360');
    await page.getByRole('link', { name: '← Loans' }).click();
  }
  console.log(
    `chart and first schedule page after the click: median ${Math.round(median(times))} ms, ` +
      `runs ${times.map(Math.round).join(', ')} (the first run loads the screen code)`,
  );
});
