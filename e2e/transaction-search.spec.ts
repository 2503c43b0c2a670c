// Finding transactions: the filter's reads against a real database (words folded for case and
// accents, wildcards matched literally, whole tags, a category tree, amount bounds), then the
// Transactions screen driving them through its address.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test, type Page } from '@playwright/test';
import { localToday } from '../ui/frame/dates';
import { presetRange } from '../ui/frame/periods';
import {
  buildListTransactions,
  buildSearchPage,
  buildSummariseTransactions,
  type TransactionFilters,
} from '../ui/frame/tables/transaction';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, select, book, account, category, transaction: txn } = seed(files.server);

let bookId: string;

// id, date, paise, type, account, to, category, notes, tags
const ROWS: Array<
  [string, string, number, string, string, string | null, string | null, string | null, string | null]
> = [
  [
    's1',
    '2026-04-05',
    250000,
    'expense',
    'acc_wal',
    null,
    'cat_groc',
    'Weekly groceries at the Café',
    'food; weekly',
  ],
  ['s2', '2026-04-10', 5000000, 'income', 'acc_hdfc', null, 'cat_sal', 'April salary', null],
  ['s3', '2026-03-15', 1800000, 'expense', 'acc_hdfc', null, 'cat_rent', 'Rent for March', 'home'],
  ['s4', '2025-12-20', 120000, 'expense', 'acc_wal', null, 'cat_rest', 'Dinner, 100% off coupon', 'foodie'],
  ['s5', '2026-01-02', 45000, 'expense', 'acc_wal', null, null, "a_b test \\ back o'neil", null],
  ['s6', '2025-03-31', 99900, 'expense', 'acc_wal', null, 'cat_groc', 'Old CAFE visit', 'Food'],
  ['s7', '2026-04-12', 100000, 'transfer', 'acc_hdfc', 'acc_wal', null, 'Cash withdrawal', null],
];

test.beforeAll(async () => {
  bookId = await book('Search', 1_000);
  const other = await book('Other', 2_000);
  await account(bookId, 'acc_hdfc', 'HDFC Savings', 'bank', 1);
  await account(bookId, 'acc_wal', 'Wallet', 'cash', 2);
  await account(other, 'acc_other', 'Other wallet', 'cash', 3);
  await category(bookId, 'cat_food', 'Food', 'expense');
  await category(bookId, 'cat_groc', 'Groceries', 'expense');
  await category(bookId, 'cat_rest', 'Restaurants', 'expense');
  await category(bookId, 'cat_sal', 'Salary', 'income');
  await category(bookId, 'cat_rent', 'Rent', 'expense');
  await sql(`UPDATE category SET parent_id = 'cat_food' WHERE id IN ('cat_groc', 'cat_rest')`);
  for (const [i, [id, date, amount, type, acc, to, cat, notes, tags]] of ROWS.entries())
    await txn(bookId, {
      id,
      date,
      amount,
      type,
      account: acc,
      to,
      category: cat,
      notes,
      tags,
      createdAt: i + 1,
    });
  // Neither a deleted row nor another book's row is ever found.
  await txn(bookId, {
    id: 's8',
    date: '2026-04-06',
    amount: 777,
    type: 'expense',
    account: 'acc_wal',
    category: 'cat_groc',
    notes: 'Weekly deleted',
    tags: 'food',
    createdAt: 8,
    deletedAt: 9,
  });
  await txn(other, {
    id: 'o1',
    date: '2026-04-05',
    amount: 1,
    type: 'expense',
    account: 'acc_other',
    notes: 'Weekly groceries 100%',
    tags: 'food',
    createdAt: 1,
  });
});

const ids = async (filters: TransactionFilters) => {
  const { sql: text, params } = buildListTransactions(bookId, filters, 100, 0);
  const rows = await select<{ id: string }>(text, params);
  return rows.map((r) => r.id).sort();
};

test.describe('the filter reads', () => {
  const CASES: Array<[string, TransactionFilters, string[]]> = [
    ['a word in notes', { words: ['weekly'] }, ['s1']],
    ['case and accents ignored both ways', { words: ['CAFE'] }, ['s1', 's6']],
    ['the same with the accent typed', { words: ['café'] }, ['s1', 's6']],
    ['every word must match', { words: ['café', 'weekly'] }, ['s1']],
    ['a word in a tag', { words: ['home'] }, ['s3']],
    ["the category's name", { words: ['restaurants'] }, ['s4']],
    [
      "an account's name, a transfer's destination included",
      { words: ['wallet'] },
      ['s1', 's4', 's5', 's6', 's7'],
    ],
    ['words found in different places', { words: ['hdfc', 'cash'] }, ['s7']],
    ['% is a percent sign', { words: ['%'] }, ['s4']],
    ['% inside a word', { words: ['0%'] }, ['s4']],
    ['_ is an underscore', { words: ['_'] }, ['s5']],
    ['a_b does not match axb', { words: ['a_b'] }, ['s5']],
    ['a quote', { words: ["o'neil"] }, ['s5']],
    ['a backslash', { words: ['\\'] }, ['s5']],
    ['a whole tag, any case', { tag: 'FOOD' }, ['s1', 's6']],
    ['a tag is not part of a longer one', { tag: 'foo' }, []],
    ['a category alone', { categoryId: 'cat_food' }, []],
    ['a category with its children', { categoryId: 'cat_food', withChildren: true }, ['s1', 's4', 's6']],
    ['rows without a category', { uncategorised: true }, ['s5', 's7']],
    ['amount bounds, both inclusive', { minMinor: 100000, maxMinor: 1800000 }, ['s1', 's3', 's4', 's7']],
    ['a financial year', { dateFrom: '2025-04-01', dateTo: '2026-03-31' }, ['s3', 's4', 's5']],
    ['filters combine', { words: ['wallet'], minMinor: 100000, type: 'expense' }, ['s1', 's4']],
  ];
  for (const [name, filters, expected] of CASES) {
    test(name, async () => {
      expect(await ids(filters)).toEqual(expected);
    });
  }

  test('a word search read in one pass holds the page, count and total of the two reads', async () => {
    type Found = { id: string | null; matchCount: number; matchTotal: number };
    for (const [name, filters] of CASES.filter(([, f]) => f.words !== undefined)) {
      for (const [limit, offset] of [
        [100, 0],
        [1, 1],
        [100, 50],
      ] as const) {
        const list = buildListTransactions(bookId, filters, limit, offset);
        const summary = buildSummariseTransactions(bookId, filters);
        const [counted] = await select<{ c: number; total: number }>(summary.sql, summary.params);
        const both = buildSearchPage(bookId, filters, limit, offset);
        const found = await select<Found>(both.sql, both.params);
        const listed = await select<{ id: string }>(list.sql, list.params);
        expect(
          found.flatMap((r) => (r.id === null ? [] : [r.id])),
          name,
        ).toEqual(listed.map((r) => r.id));
        // Past the last match the one row left carries only the count and total.
        expect(found.length, name).toBe(Math.max(listed.length, 1));
        expect(new Set(found.map((r) => `${r.matchCount} ${r.matchTotal}`)), name).toEqual(
          new Set([`${counted?.c} ${counted?.total}`]),
        );
      }
    }
  });

  test('the count and total read the same rows, transfers at nothing', async () => {
    const { sql: text, params } = buildSummariseTransactions(bookId, { words: ['wallet'] });
    expect(await select(text, params)).toEqual([{ c: 5, total: -(250000 + 120000 + 45000 + 99900) }]);
  });
});

const countLine = (page: Page) => page.locator('.count-line');
const rows = (page: Page) => page.getByRole('row', { name: 'Edit transaction' });
const search = (page: Page) => page.getByRole('searchbox', { name: 'Search' });

async function open(page: Page, query = '') {
  await openShell(page, files.server(), `/transactions${query}`, { activeBook: bookId });
  await expect(page.getByRole('heading', { name: 'Transactions', exact: true })).toBeVisible();
}

test('a word typed in the search finds its row, with the count and total, and stays after a reload', async ({
  page,
}) => {
  await open(page);
  await expect(countLine(page)).toHaveText('7 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total ₹26,851.00');
  await search(page).fill('weekly');
  await expect(countLine(page)).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹2,500.00');
  await expect(page).toHaveURL(/[?&]q=weekly/);
  await expect(rows(page)).toHaveCount(1);
  await page.reload();
  await expect(search(page)).toHaveValue('weekly');
  await expect(countLine(page)).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹2,500.00');
  // Wildcards and quotes are plain characters.
  await search(page).fill('%');
  await expect(countLine(page)).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹1,200.00');
  await expect(rows(page).locator('td.notes-cell')).toContainText('Dinner, 100% off coupon');
  await search(page).fill("o'neil");
  await expect(countLine(page)).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹450.00');
  await search(page).fill('_');
  // The row "_" finds is the one "o'neil" found: the address says the new search has been applied.
  await expect(page).toHaveURL(/[?&]q=_(&|$)/);
  await expect(countLine(page)).toHaveText('1 transaction · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹450.00');
  // Past eight words the rest are left out, and the screen says so.
  await search(page).fill('weekly a b c d e f g zebra');
  await expect(page.getByRole('status').filter({ hasText: 'at most 8 words' })).toHaveText(
    'A search takes at most 8 words; the words after the 8th are left out.',
  );
  await page.getByRole('button', { name: 'Clear all filters' }).click();
  await expect(search(page)).toHaveValue('');
  await expect(countLine(page)).toHaveText(/^7 transactions/);
  await expect(page.getByText('at most 8 words')).toHaveCount(0);
});

test('a tag chip filters by that whole tag, and Back takes the filter away', async ({ page }) => {
  await open(page);
  await expect(countLine(page)).toHaveText(/^7 transactions/);
  const chip = rows(page).getByRole('button', { name: 'Filter by tag food', exact: true }).first();
  await chip.click();
  await expect(page.getByRole('dialog')).toHaveCount(0);
  await expect(page).toHaveURL(/[?&]tag=food/);
  await expect(countLine(page)).toHaveText('2 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹3,499.00');
  await expectAccessible(page, 'transactions filtered by a tag');
  await page.goBack();
  await expect(countLine(page)).toHaveText(/^7 transactions/);
  await page.goForward();
  await expect(countLine(page)).toHaveText(/^2 transactions/);
  await page.getByRole('button', { name: 'Stop filtering by tag food' }).click();
  await expect(countLine(page)).toHaveText(/^7 transactions/);
});

test('an amount range, and a minimum above the maximum', async ({ page }) => {
  await open(page);
  await page.getByRole('textbox', { name: 'Minimum amount' }).fill('1,000');
  await page.getByRole('textbox', { name: 'Maximum amount' }).fill('₹18000');
  await expect(countLine(page)).toHaveText('4 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹21,700.00');
  await expect(page).toHaveURL(/min=1000&max=18000/);
  await page.getByRole('textbox', { name: 'Minimum amount' }).fill('20000');
  await expect(page.getByRole('alert')).toHaveText(
    'The minimum amount is above the maximum, so no transaction can match.',
  );
  await expect(rows(page)).toHaveCount(0);
});

test('a financial-year preset sets the dates and shows that year', async ({ page }) => {
  await open(page);
  const range = presetRange('last-fy', localToday());
  const inRange = ROWS.filter(([, date]) => date >= range.from && date <= range.to).length;
  await page.getByRole('combobox', { name: 'Dates' }).selectOption({ label: 'Last financial year' });
  await expect(page).toHaveURL(new RegExp(`from=${range.from}&to=${range.to}`));
  await expect(page.getByLabel('From', { exact: true })).toHaveValue(range.from);
  await expect(page.getByLabel('To', { exact: true })).toHaveValue(range.to);
  await expect(countLine(page)).toHaveText(new RegExp(`^${inRange} transactions? · page 1 of 1$`));
  await expect(page.getByRole('combobox', { name: 'Dates' })).toHaveValue('last-fy');
  // From after To.
  await page.getByLabel('From', { exact: true }).fill('2026-05-02');
  await page.getByLabel('To', { exact: true }).fill('2026-05-01');
  await expect(page.getByRole('alert')).toHaveText(
    'The From date is after the To date, so no transaction can match.',
  );
});

test('links from other screens: a category with its children, rows without one, a malformed address', async ({
  page,
}) => {
  await open(page, '?category=cat_food&children=1');
  await expect(countLine(page)).toHaveText('3 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹4,699.00');
  await expect(page.getByRole('checkbox', { name: 'with sub-categories' })).toBeChecked();
  await open(page, '?uncategorised=1');
  await expect(countLine(page)).toHaveText('2 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹450.00');
  await expect(page.getByRole('combobox', { name: 'Category' })).toHaveValue('(none)');
  await open(page, '?min=abc&from=2026-13-40&type=bogus&max=%25');
  await expect(countLine(page)).toHaveText(/^7 transactions/);
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('a saved search is kept for the book and used after a reload', async ({ page }) => {
  await open(page, '?q=wallet&min=1000');
  await expect(countLine(page)).toHaveText('3 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹3,700.00');
  await page.getByRole('button', { name: 'Save search' }).click();
  await page.getByRole('textbox', { name: 'Name', exact: true }).fill('Wallet big');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  const saved = page.getByRole('region', { name: 'Saved searches' });
  await expect(saved.getByRole('button', { name: 'Wallet big', exact: true })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  // A second one of the same name is refused.
  await page.getByRole('button', { name: 'Save search' }).click();
  await page.getByRole('textbox', { name: 'Name', exact: true }).fill('wallet BIG');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(page.getByRole('alert')).toHaveText('A saved search named "wallet BIG" already exists.');
  await page.getByRole('button', { name: 'Cancel' }).click();

  await open(page);
  await expect(countLine(page)).toHaveText(/^7 transactions/);
  await saved.getByRole('button', { name: 'Wallet big', exact: true }).click();
  await expect(countLine(page)).toHaveText('3 transactions · page 1 of 1');
  await expect(page.locator('.count-total')).toHaveText('Total −₹3,700.00');
  await expect(search(page)).toHaveValue('wallet');
  await expect(page.getByRole('textbox', { name: 'Minimum amount' })).toHaveValue('1000');
  await expectAccessible(page, 'transactions with a saved search');
  await saved.getByRole('button', { name: 'Remove saved search Wallet big' }).click();
  await expect(saved.getByRole('button', { name: 'Wallet big', exact: true })).toHaveCount(0);
  await page.reload();
  await expect(countLine(page)).toHaveText(/^3 transactions/);
  await expect(page.getByRole('button', { name: 'Wallet big', exact: true })).toHaveCount(0);

  // Saved from a preset, a search keeps the preset, so it moves with the calendar.
  await open(page);
  await page.getByRole('combobox', { name: 'Dates' }).selectOption({ label: 'This month' });
  await page.getByRole('button', { name: 'Save search' }).click();
  await page.getByRole('textbox', { name: 'Name', exact: true }).fill('Month');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(saved.getByRole('button', { name: 'Month', exact: true })).toHaveAttribute(
    'aria-pressed',
    'true',
  );
  expect(await select("SELECT filter FROM saved_search WHERE name = 'Month'")).toEqual([
    { filter: '?period=this-month' },
  ]);
  await open(page);
  await saved.getByRole('button', { name: 'Month', exact: true }).click();
  await expect(page.getByRole('combobox', { name: 'Dates' })).toHaveValue('this-month');
  await saved.getByRole('button', { name: 'Remove saved search Month' }).click();
});

test('export writes exactly the rows the filter shows', async ({ page }) => {
  await open(page, '?q=caf%C3%A9&tag=food');
  await expect(countLine(page)).toHaveText(/^2 transactions/);
  await page.getByRole('button', { name: 'Export' }).click();
  const file = join(files.server().dataDir, 'found.csv');
  await page.getByRole('dialog', { name: 'Save CSV' }).getByRole('textbox').fill(file);
  await page.getByRole('dialog', { name: 'Save CSV' }).getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('button', { name: 'Export' })).toBeEnabled();
  await expect.poll(() => readFileSync(file, 'utf8').length).toBeGreaterThan(0);
  const lines = readFileSync(file, 'utf8').split('\r\n');
  expect(lines.slice(1).map((l) => l.split(',')[0])).toEqual(['s1', 's6']);
});

test('the form suggests the book’s tags for the tag being typed', async ({ page }) => {
  await open(page);
  await page.getByRole('button', { name: /\+ Add transaction/ }).click();
  const tags = page.getByRole('dialog').getByLabel('Tags');
  await tags.fill('home; fo');
  const offered = page.getByRole('dialog').locator('datalist option');
  await expect(offered).toHaveCount(2);
  expect(await offered.evaluateAll((os) => os.map((o) => (o as HTMLOptionElement).value))).toEqual([
    // The first spelling written wins: "food; weekly" (s1) was written before "Food" (s6), which
    // sorts first.
    'home; food',
    'home; foodie',
  ]);
});
