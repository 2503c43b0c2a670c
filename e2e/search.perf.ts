// Times the transaction search on a book of 100,000 rows: the reads a search makes (a page of
// rows and the count with its total, apart and in one pass), each with its plan, then the screen
// from the moment a search is applied (Enter, which skips the typing pause) until its page,
// count and total are drawn. Asserts only that each run showed what it should.
import { expect, test, type Page } from '@playwright/test';
import {
  buildListTransactions,
  buildSearchPage,
  buildSummariseTransactions,
  type TransactionFilters,
} from '../ui/frame/tables/transaction';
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
    await account(bookId, `acc_${i}`, name, 'bank', i + 1);
  await category(bookId, 'cat_0', 'Groceries', 'expense');
  await category(bookId, 'cat_1', 'Café visits', 'expense');
  // Notes on every row; one row in a hundred names the dentist (1,000 rows), none a zebra.
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
          INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
                                    transfer_account_id, notes, tags, created_at, updated_at)
          SELECT printf('txn_%06d', i), $2, date('2020-01-01', '+' || (i % 2400) || ' days'), 100 + i % 50000, 'INR',
                 CASE i % 7 WHEN 0 THEN 'income' WHEN 1 THEN 'transfer' ELSE 'expense' END,
                 CASE WHEN i % 7 > 1 THEN 'cat_' || (i % 2) END,
                 'acc_' || (i % 4), CASE i % 7 WHEN 1 THEN 'acc_' || ((i + 1) % 4) END,
                 'Row ' || i || CASE i % 100 WHEN 7 THEN ', Dentist visit' ELSE ', weekly shopping at the market' END,
                 CASE WHEN i % 2 = 0 THEN 'food; weekly' END,
                 1700000000000 + i, 1700000000000 + i
            FROM n`,
    [ROWS, bookId],
  );
});

const report = (label: string, xs: number[]) =>
  console.log(`${label}: median ${Math.round(median(xs))} ms, runs ${xs.map(Math.round).join(', ')}`);

test('the search reads on a book of 100,000 rows', async () => {
  const cases: Array<[string, TransactionFilters]> = [
    ['a word in 1% of the notes', { words: ['dentist'] }],
    ['a word in no row', { words: ['zebra'] }],
    ['a word in every row', { words: ['weekly'] }],
    ['two words', { words: ['dentist', 'visit'] }],
    ['a whole tag', { tag: 'food' }],
    ['an amount range', { minMinor: 1000, maxMinor: 2000 }],
  ];
  const reads: Array<[string, string, unknown[]]> = [];
  for (const [label, filters] of cases) {
    const list = buildListTransactions(bookId, filters);
    const summary = buildSummariseTransactions(bookId, filters);
    reads.push([`${label}: first page`, list.sql, list.params]);
    reads.push([`${label}: count and total`, summary.sql, summary.params]);
    if (filters.words) {
      const both = buildSearchPage(bookId, filters);
      reads.push([`${label}: page, count and total in one pass`, both.sql, both.params]);
    }
  }
  await timeReads(select, reads);
});

/** Milliseconds from the keydown that applies the search until the page shows `count` rows counted. */
async function appliedAndDrawn(page: Page, word: string, count: string): Promise<number> {
  const box = page.getByRole('searchbox', { name: 'Search' });
  await box.fill(word);
  await page.evaluate(() => {
    const w = window as unknown as { perfStart?: number };
    w.perfStart = undefined;
    window.addEventListener('keydown', () => (w.perfStart = performance.now()), {
      capture: true,
      once: true,
    });
  });
  await box.press('Enter');
  return page.evaluate(
    (count) =>
      new Promise<number>((resolve) => {
        const tick = () => {
          const w = window as unknown as { perfStart?: number };
          const line = document.querySelector('.count-line')?.textContent ?? '';
          if (
            w.perfStart !== undefined &&
            line.startsWith(`${count} transactions · page`) &&
            !document.querySelector('.table-loading')
          )
            resolve(performance.now() - w.perfStart);
          else requestAnimationFrame(tick);
        };
        tick();
      }),
    count,
  );
}

test('the Transactions screen searching a book of 100,000 rows', async ({ page }) => {
  await openShell(page, files.server(), '/transactions', { activeBook: bookId });
  await expect(page.locator('.count-line')).toHaveText(/^100000 transactions/);
  for (const [word, count] of [
    ['dentist', '1000'],
    ['zebra', '0'],
  ] as const) {
    const times: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      await page.getByRole('searchbox', { name: 'Search' }).fill('');
      await page.getByRole('searchbox', { name: 'Search' }).press('Enter');
      await expect(page.locator('.count-line')).toHaveText(/^100000 transactions/);
      times.push(await appliedAndDrawn(page, word, count));
    }
    report(`search "${word}" applied until its page, count and total are drawn`, times);
  }
  await expect(page.getByRole('alert')).toHaveCount(0);
});
