import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, book, account, category, transaction: txn } = seed(files.server);

// ---- rows the common seed does not write ----

const loan = (
  bookId: string,
  id: string,
  name: string,
  emi: number,
  {
    tenure = 240,
    revolving = 0,
    status = 'active',
  }: { tenure?: number; revolving?: number; status?: string } = {},
) =>
  sql(
    `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                       emi_minor, revolving, currency_code, status, created_at, updated_at)
     VALUES ($1, $2, $3, $4, 'personal', 100000000, 9, $5, '2025-01-01', $6, $7, 'INR', $8, 1, 1)`,
    [id, bookId, `acc_${bookId}`, name, tenure, emi, revolving, status],
  );

let rows = 0;
/** A transaction with the links the common seed leaves out. */
const linked = (
  bookId: string,
  date: string,
  amount: number,
  {
    type = 'expense',
    loanId = null,
    recurrenceId = null,
    notes = null,
  }: {
    type?: string;
    loanId?: string | null;
    recurrenceId?: string | null;
    notes?: string | null;
  } = {},
) => {
  rows += 1;
  return sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, loan_id,
                               recurrence_id, notes, created_at, updated_at)
     VALUES ($1, $2, $3, $4, 'INR', $5, $6, $7, $8, $9, $10, $10)`,
    [`txn_l${rows}`, bookId, date, amount, type, `acc_${bookId}`, loanId, recurrenceId, notes, rows],
  );
};

const rule = (
  bookId: string,
  id: string,
  day: number | null,
  template: { notes?: string; amount?: number; type?: string } = {},
  frequency = 'monthly',
) =>
  sql(
    `INSERT INTO recurrence (id, book_id, frequency, interval, day_of_month, start_date, rrule, created_at, updated_at,
                             template_account_id, template_amount_minor, template_type, template_notes)
     VALUES ($1, $2, $3, 1, $4, '2025-01-01', 'RRULE:FREQ=MONTHLY', $5, $5, $6, $7, $8, $9)`,
    [
      id,
      bookId,
      frequency,
      day,
      ++rows,
      template.amount === undefined ? null : `acc_${bookId}`,
      template.amount ?? null,
      template.type ?? null,
      template.notes ?? null,
    ],
  );

const lend = (
  bookId: string,
  id: string,
  person: string,
  direction: string,
  principal: number,
  status = 'open',
) =>
  sql(
    `INSERT INTO lending (id, book_id, person, direction, principal_minor, opened_date, status, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, '2026-01-10', $6, 1, 1)`,
    [id, bookId, person, direction, principal, status],
  );

/** A book with one account named after it, so every helper above can find its account. */
async function bookWithAccount(name: string, createdAt: number): Promise<string> {
  const id = await book(name, createdAt);
  await account(id, `acc_${id}`, 'Savings', 'bank', 1);
  return id;
}

// ---- the page ----

const tile = (page: Page, name: string) => page.getByRole('region', { name, exact: true });
const panel = (page: Page, name: string | RegExp) => page.getByRole('region', { name });
const title = (page: Page) => page.getByRole('heading', { level: 1 });

async function openOverview(page: Page, bookId: string | null, today: Date) {
  await page.clock.setFixedTime(today);
  await openShell(page, files.server(), '/overview', { activeBook: bookId });
}

test('without an active book it welcomes and points to Books, and reads nothing', async ({ page }) => {
  const reads: string[] = [];
  page.on('request', (r) => {
    if (r.url().includes('/ipc/db_select')) reads.push(r.postData() ?? '');
  });
  await openOverview(page, null, new Date(2026, 2, 15, 10));
  await expect(page.getByText('Varnel · Overview')).toBeVisible();
  await expect(title(page)).toHaveText('Welcome to Varnel.');
  await expect(
    page.getByText(
      'No active book picked. Pick or create one in Books first. Every screen filters by the active book.',
    ),
  ).toBeVisible();
  await expect(page.getByRole('link', { name: 'Books', exact: true })).toHaveAttribute(
    'href',
    '/settings/books',
  );
  await expectAccessible(page, 'overview, no active book');
  expect(reads.filter((r) => /transaction_|FROM loan|recurrence|lending/.test(r))).toEqual([]);
});

test('an empty book shows zero tiles and the three empty panels', async ({ page }) => {
  const empty = await bookWithAccount('Empty', 1_000);
  await openOverview(page, empty, new Date(2026, 2, 15, 10));
  await expect(title(page)).toHaveText('March 2026');
  for (const name of ['Saved this month', 'Income', 'Spend', 'EMI this month'])
    await expect(tile(page, name).locator('.money')).toHaveText('₹0');
  await expect(tile(page, 'EMI this month').locator('.chip')).toHaveText('no loans');
  await expect(tile(page, 'To collect')).toHaveCount(0);
  await expect(tile(page, 'To repay')).toHaveCount(0);

  await expect(panel(page, 'Coming up')).toContainText(
    'No recurrences in the next 30 days. Add some in Transactions.',
  );
  await expect(panel(page, 'Recent')).toContainText('No transactions yet. Use Transactions to add some.');
  await expect(panel(page, 'Loans')).toContainText('No active loans.');
  await expect(page.locator('.cashflow-chart .tick-x')).toHaveCount(12);
  await expectAccessible(page, 'overview, empty book');

  await panel(page, 'Recent').getByRole('link', { name: 'Transactions' }).click();
  await expect(page).toHaveURL(/\/transactions$/);
});

test('the month summary nets the month, lending tiles show, and the chart spans twelve months', async ({
  page,
}) => {
  const b = await bookWithAccount('Summary', 2_000);
  await account(b, 'acc_other', 'Wallet', 'cash', 2);
  await linked(b, '2026-03-02', 10000000, { type: 'income' });
  await linked(b, '2026-03-03', 4000000, { type: 'expense' });
  await linked(b, '2026-03-04', 2500000, { type: 'investment_out' });
  await linked(b, '2026-03-05', 500000, { type: 'investment_in' });
  await txn(b, {
    id: 'txn_move',
    date: '2026-03-06',
    amount: 900000,
    type: 'transfer',
    account: `acc_${b}`,
    to: 'acc_other',
    createdAt: 50,
  });
  // Outside the month, and deleted: neither counts.
  await linked(b, '2026-02-28', 7700000, { type: 'income' });
  await linked(b, '2026-04-01', 7700000, { type: 'expense' });
  await txn(b, {
    id: 'txn_gone',
    date: '2026-03-10',
    amount: 99900,
    type: 'expense',
    account: `acc_${b}`,
    createdAt: 51,
    deletedAt: 52,
  });
  // Outside the chart's twelve months.
  await linked(b, '2025-03-31', 100, { type: 'income' });

  await lend(b, 'lend_1', 'Asha', 'receivable', 800000);
  await sql(
    `INSERT INTO lending_repayment (id, lending_id, date, amount_minor, created_at) VALUES ('lrp_1', 'lend_1', '2026-02-01', 300000, 1)`,
  );
  await lend(b, 'lend_2', 'Ravi', 'payable', 200000, 'settled');

  await openOverview(page, b, new Date(2026, 2, 15, 10));
  await expect(tile(page, 'Saved this month').locator('.money')).toHaveText('₹40,000');
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹1,00,000');
  await expect(tile(page, 'Spend').locator('.money')).toHaveText('₹40,000');
  await expect(tile(page, 'To collect').locator('.money')).toHaveText('₹5,000');
  await expect(tile(page, 'To collect').locator('.chip')).toHaveText('from 1 person');
  await expect(tile(page, 'To repay')).toHaveCount(0);
  await expect(page.locator('.overview-tiles > *').first()).toHaveClass(/overview-tile-large/);

  const xLabels = page.locator('.cashflow-chart .tick-x');
  await expect(xLabels).toHaveText([
    'Apr 25',
    'May 25',
    'Jun 25',
    'Jul 25',
    'Aug 25',
    'Sep 25',
    'Oct 25',
    'Nov 25',
    'Dec 25',
    'Jan 26',
    'Feb 26',
    'Mar 26',
  ]);
  await expect(page.getByRole('heading', { name: 'Cash flow · last 12 months' })).toBeVisible();
  await expect(page.locator('.cashflow-legend li')).toHaveText(['income', 'spend', 'invested']);
  // ₹1,00,000 is the largest value: the axis runs to 1.0 L; empty months plot at 0.
  await expect(page.locator('.cashflow-chart .tick-y text').last()).toHaveText('1.0 L');
  const table = page.getByRole('table', { name: 'Cash flow by month' });
  await expect(table.getByRole('row', { name: /^Mar 26/ })).toHaveText('Mar 26₹1,00,000₹40,000₹25,000');
  await expect(table.getByRole('row', { name: /^Feb 26/ })).toHaveText('Feb 26₹77,000₹0₹0');
  await expect(table.getByRole('row', { name: /^Apr 25/ })).toHaveText('Apr 25₹0₹0₹0');
  await expectAccessible(page, 'overview, with data');

  // Stepping months wraps the year; Today comes back.
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(title(page)).toHaveText('April 2026');
  await expect(tile(page, 'Spend').locator('.money')).toHaveText('₹77,000');
  await expect(xLabels.first()).toHaveText('May 25');
  for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Previous month' }).click();
  await expect(title(page)).toHaveText('December 2025');
  await expect(xLabels.last()).toHaveText('Dec 25');
  await page.getByRole('button', { name: 'Today' }).click();
  await expect(title(page)).toHaveText('March 2026');
  await expect(tile(page, 'Saved this month').locator('.money')).toHaveText('₹40,000');
  await expect(page.getByText('Loading…')).toHaveCount(0);
});

test('the EMI tile and its chip in each of its states, and the loans panel', async ({ page }) => {
  const b = await bookWithAccount('Loans', 3_000);
  await loan(b, 'loan_home', 'home loan', 3850000);
  await loan(b, 'loan_car', 'Car loan', 1880000, { tenure: 8 });
  await loan(b, 'loan_line', 'Credit line', 0, { tenure: 0, revolving: 1 });
  await loan(b, 'loan_old', 'Old loan', 999900, { status: 'closed' });
  // April: the home loan's EMI only. May: both in full. March: nothing linked.
  await linked(b, '2026-04-05', 3850000, { loanId: 'loan_home', notes: 'Home EMI' });
  await linked(b, '2026-04-06', 100000, { notes: 'Not a loan payment' });
  await linked(b, '2026-05-05', 3850000, { loanId: 'loan_home' });
  await linked(b, '2026-05-10', 1880000, { loanId: 'loan_car' });
  await linked(b, '2026-05-12', 50000, { type: 'income', loanId: 'loan_line' });

  await openOverview(page, b, new Date(2026, 3, 20, 10));
  const emi = tile(page, 'EMI this month');
  await expect(emi.locator('.money')).toHaveText('₹57,300');
  await expect(emi.locator('.chip')).toHaveText('₹38,500 paid');
  await expect(emi.locator('.chip')).toHaveClass(/chip-warn/);
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(emi.locator('.chip')).toHaveText('all paid');
  await expect(emi.locator('.chip')).toHaveClass(/chip-positive/);
  await page.getByRole('button', { name: 'Previous month' }).click();
  await page.getByRole('button', { name: 'Previous month' }).click();
  await expect(title(page)).toHaveText('March 2026');
  await expect(emi.locator('.chip')).toHaveText('due');
  await expect(emi.locator('.money')).toHaveText('₹57,300');

  // Active loans by name ignoring case; every linked transaction counts, whatever its month.
  const loans = panel(page, 'Loans (3 active)');
  await expect(loans.getByRole('listitem')).toHaveCount(3);
  await expect(loans.getByRole('listitem').nth(0)).toContainText('Car loan₹18,800');
  await expect(loans.getByRole('progressbar', { name: '13% paid' })).toBeVisible();
  await expect(loans.getByRole('listitem').nth(1)).toContainText('Credit line₹0revolving');
  await expect(loans.getByRole('listitem').nth(2)).toContainText('home loan₹38,500');
  await expect(loans.getByRole('progressbar', { name: '1% paid' })).toBeVisible();
  await expectAccessible(page, 'overview, loans');

  const onlyIdle = await bookWithAccount('Idle loans', 3_500);
  await loan(onlyIdle, 'loan_rev', 'Card line', 0, { tenure: 0, revolving: 1 });
  await loan(onlyIdle, 'loan_done', 'Paid off', 500000, { status: 'closed' });
  await page.reload(); // the switcher lists the books it read on load
  await page.getByRole('combobox', { name: 'Active book' }).selectOption({ label: 'Idle loans' });
  await expect(emi.locator('.chip')).toHaveText('no loans');
  await expect(emi.locator('.money')).toHaveText('₹0');
  await expect(panel(page, 'Loans (1 active)')).toContainText('Card line₹0revolving');
});

test('coming up projects monthly rules 30 days ahead; recent lists the latest eight', async ({ page }) => {
  const b = await bookWithAccount('Rules', 4_000);
  await category(b, 'cat_gone', 'Groceries', 'expense');
  await rule(b, 'rec_31', 31, { notes: 'Month end', amount: 250000, type: 'expense' });
  await rule(b, 'rec_5', 5, { notes: 'Rent' });
  await linked(b, '2026-03-05', 3200000, { recurrenceId: 'rec_5', notes: 'March rent' });
  await rule(b, 'rec_bare', 20);
  await rule(b, 'rec_salary', 28, { notes: 'Salary', amount: 14500000, type: 'income' });
  await rule(b, 'rec_weekly', null, { notes: 'Weekly', amount: 100, type: 'expense' }, 'weekly');
  await rule(b, 'rec_noday', null, { notes: 'No day', amount: 100, type: 'expense' });
  // Nine transactions dated after the rent above; the newest eight show.
  for (let i = 1; i <= 9; i++)
    await linked(b, `2026-04-0${i}`, 1000 * i, { notes: i === 9 ? '' : `Row ${i}` });
  await sql(`UPDATE transaction_ SET category_id = 'cat_gone' WHERE id = $1`, [`txn_l${rows}`]);
  await sql(`UPDATE category SET deleted_at = 5 WHERE id = 'cat_gone'`);

  await openOverview(page, b, new Date(2026, 3, 15, 10));
  const comingUp = panel(page, 'Coming up · next 30 days');
  await expect(comingUp.getByRole('listitem')).toHaveText([
    '20 Apr(no label)—',
    '28 AprSalary₹1,45,000',
    '30 AprMonth end−₹2,500',
    '05 MayRent−₹32,000',
  ]);

  const recent = panel(page, 'Recent');
  await expect(recent.getByRole('listitem')).toHaveCount(8);
  // The newest has no notes: its deleted category's name stands in.
  await expect(recent.getByRole('listitem').first()).toHaveText('09 AprGroceries−₹90');
  await expect(recent.getByRole('listitem').last()).toHaveText('02 AprRow 2−₹20');
  await expectAccessible(page, 'overview, coming up and recent');
});

test('switching book while a load runs shows only the new book', async ({ page }) => {
  const slow = await bookWithAccount('Slow', 5_000);
  await linked(slow, '2026-03-02', 11100000, { type: 'income' });
  const quick = await bookWithAccount('Quick', 6_000);
  await linked(quick, '2026-03-02', 2200000, { type: 'income' });

  await page.clock.setFixedTime(new Date(2026, 2, 15, 10));
  // Every read of the slow book waits until the test lets it go.
  let release: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => (release = resolve));
  let held = 0;
  let answered = 0;
  page.on('requestfinished', (r) => {
    if (r.url().includes('/ipc/db_select') && (r.postData() ?? '').includes(slow)) answered += 1;
  });
  await page.route('**/ipc/db_select', async (route) => {
    if ((route.request().postData() ?? '').includes(slow)) {
      held += 1;
      await gate;
    }
    await route.continue();
  });
  await openShell(page, files.server(), '/overview', { activeBook: slow });
  await expect(page.getByText('Loading…')).toBeVisible();
  await expect.poll(() => held).toBeGreaterThan(0);

  await page.getByRole('combobox', { name: 'Active book' }).selectOption({ label: 'Quick' });
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹22,000');
  release();
  // The slow book's answers arrive now and are dropped.
  await expect.poll(() => answered).toBe(held);
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹22,000');
  await expect(page.getByText('₹1,11,000')).toHaveCount(0);
});

test('stepping the month while a load runs shows only the new month', async ({ page }) => {
  const b = await bookWithAccount('Months', 5_500);
  await linked(b, '2026-03-02', 1100000, { type: 'income' });
  await linked(b, '2026-04-02', 4400000, { type: 'income' });
  await page.clock.setFixedTime(new Date(2026, 2, 15, 10));
  // The reads of March (its summary and the twelve months ending with it) wait for the test.
  let release: () => void = () => undefined;
  const gate = new Promise<void>((resolve) => (release = resolve));
  let held = 0;
  let answered = 0;
  const ofMarch = (body: string | null) => (body ?? '').includes('2026-03-31');
  page.on('requestfinished', (r) => {
    if (r.url().includes('/ipc/db_select') && ofMarch(r.postData())) answered += 1;
  });
  await page.route('**/ipc/db_select', async (route) => {
    if (ofMarch(route.request().postData())) {
      held += 1;
      await gate;
    }
    await route.continue();
  });
  await openShell(page, files.server(), '/overview', { activeBook: b });
  await expect.poll(() => held).toBe(2);
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(title(page)).toHaveText('April 2026');
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹44,000');
  release();
  await expect.poll(() => answered).toBe(held);
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹44,000');
  await expect(page.locator('.cashflow-chart .tick-x').last()).toHaveText('Apr 26');
});

test('a failed read shows its text and keeps what was shown', async ({ page }) => {
  const b = await bookWithAccount('Failing', 7_000);
  await linked(b, '2026-03-02', 3300000, { type: 'income' });
  await openOverview(page, b, new Date(2026, 2, 15, 10));
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹33,000');

  await page.route('**/ipc/db_select', (route) =>
    (route.request().postData() ?? '').includes('FROM loan l')
      ? route.fulfill({ json: { error: 'disk I/O error' } })
      : route.continue(),
  );
  await page.getByRole('button', { name: 'Next month' }).click();
  await expect(page.getByRole('alert')).toHaveText('disk I/O error');
  await expect(title(page)).toHaveText('April 2026');
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹33,000');

  await page.unroute('**/ipc/db_select');
  await page.getByRole('button', { name: 'Previous month' }).click();
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(tile(page, 'Income').locator('.money')).toHaveText('₹33,000');
});

test("the showroom's demonstration data reads as May 2026", async ({ page }) => {
  await page.clock.setFixedTime(new Date(2026, 4, 15, 10));
  await openShell(page, files.server(), '/dev/tokens');
  await page.getByRole('button', { name: 'Reset & seed' }).click();
  await expect(page.getByText(/reset \+ seeded/)).toBeVisible();
  await page.getByRole('link', { name: 'Overview', exact: true }).click();
  await expect(title(page)).toHaveText('May 2026');
  await expect(tile(page, 'EMI this month').locator('.chip')).toHaveText(/^₹[\d,]+ paid$/);
  await expect(panel(page, 'Loans (4 active)').getByRole('listitem')).toHaveCount(4);
  await expect(panel(page, 'Coming up · next 30 days').getByRole('listitem')).toHaveText([
    /^25 MayIndex fund SIP−₹15,000$/,
    /^28 MaySalary₹1,45,000$/,
    /^01 JunHouse rent−₹32,000$/,
  ]);
  await expect(panel(page, 'Recent').getByRole('listitem')).toHaveCount(8);
  await expect(panel(page, 'Recent').getByRole('listitem').first()).toHaveText('09 MayMovie night−₹2,150');
  await expectAccessible(page, 'overview, demonstration data');
});
