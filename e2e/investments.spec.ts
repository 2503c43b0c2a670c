import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, select, book, account } = seed(files.server);

let mixed: string;
let empty: string;
let zeros: string;
let logging: string;
let long: string;

async function holding(
  bookId: string,
  id: string,
  name: string,
  kind: string,
  value: number,
  stamp: number | null = null,
) {
  await sql(
    `INSERT INTO investment (id, book_id, name, kind, current_value_minor, value_updated_at, currency_code, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, 'INR', 1, 1)`,
    [id, bookId, name, kind, value, stamp],
  );
}

async function linked(
  bookId: string,
  id: string,
  investmentId: string,
  type: string,
  amount: number,
  { date = '2025-03-05', account: acc = 'acc_bank', notes = null as string | null, createdAt = 1 } = {},
) {
  await sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id, notes, created_at, updated_at)
     VALUES ($1, $2, $3, $4, 'INR', $5, $6, $7, $8, $9, $9)`,
    [id, bookId, date, amount, type, acc, investmentId, notes, createdAt],
  );
}

test.beforeAll(async () => {
  mixed = await book('Mixed', 1_000);
  await account(mixed, 'acc_bank', 'Bank', 'bank', 1);
  await holding(mixed, 'inv_nifty', 'Nifty 50', 'index', 12000000);
  await holding(mixed, 'inv_gold', 'gold coins', 'gold', 3000000);
  await holding(mixed, 'inv_btc', 'Bitcoin', 'crypto', 3000000);
  await holding(mixed, 'inv_fd', 'Bank FD', 'fd', 500000);
  // Nifty: 1,00,000 in; gold: nothing linked; Bitcoin: 10,000 in, 50,000 out; FD: 6,000 in.
  await linked(mixed, 'txn_n1', 'inv_nifty', 'investment_out', 6000000);
  await linked(mixed, 'txn_n2', 'inv_nifty', 'investment_out', 4000000);
  await linked(mixed, 'txn_b1', 'inv_btc', 'investment_out', 1000000);
  await linked(mixed, 'txn_b2', 'inv_btc', 'investment_in', 5000000);
  await linked(mixed, 'txn_f1', 'inv_fd', 'investment_out', 600000);
  await linked(mixed, 'txn_gone', 'inv_fd', 'investment_out', 99999900);
  await sql("UPDATE transaction_ SET deleted_at = 5 WHERE id = 'txn_gone'");

  empty = await book('Empty', 2_000);

  zeros = await book('Zeros', 3_000);
  await holding(zeros, 'inv_z1', 'Zero one', 'debt', 0);
  await holding(zeros, 'inv_z2', 'Zero two', 'rd', 0);

  logging = await book('Logging', 4_000);
  await account(logging, 'acc_old', 'Old', 'bank', 1, { archived: 1 });
  await account(logging, 'acc_sav', 'Savings', 'bank', 2);
  await account(logging, 'acc_cash', 'Cash', 'cash', 3);
  await account(logging, 'acc_gone', 'Closed', 'bank', 4);
  await sql("UPDATE account SET deleted_at = 5 WHERE id = 'acc_gone'");
  // Its value typed on 1 March 2025, after both its rows.
  await holding(logging, 'inv_idx', 'Index Fund', 'index', 2000000, new Date(2025, 2, 1, 12).getTime());
  await linked(logging, 'txn_l1', 'inv_idx', 'investment_out', 1000000, {
    date: '2025-01-10',
    account: 'acc_sav',
    notes: 'January SIP, auto-debited from savings on the tenth',
    createdAt: 1,
  });
  await linked(logging, 'txn_l2', 'inv_idx', 'investment_in', 200000, {
    date: '2025-02-10',
    account: 'acc_gone',
    createdAt: 2,
  });

  // Thirty monthly contributions of ₹1,000 from January 2023, the last one a withdrawal of ₹500.
  long = await book('Long', 5_000);
  await account(long, 'acc_sip', 'SIP bank', 'bank', 1);
  await holding(long, 'inv_sip', 'Long SIP', 'index', 5000000, 1);
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 29)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id,
                               created_at, updated_at)
     SELECT printf('txn_s%02d', i), $1, date('2023-01-05', '+' || i || ' months'), CASE i WHEN 29 THEN 50000 ELSE 100000 END,
            'INR', CASE i WHEN 29 THEN 'investment_in' ELSE 'investment_out' END, 'acc_sip', 'inv_sip', i + 1, i + 1
       FROM n`,
    [long],
  );
});

const tile = (page: Page, name: string | RegExp) => page.getByRole('group', { name });
const rows = (page: Page) => page.getByRole('table', { name: 'Holdings' }).locator('tbody tr');
const row = (page: Page, name: string) =>
  rows(page).filter({ has: page.getByRole('link', { name, exact: true }) });

async function openList(page: Page, activeBook: string | null) {
  await openShell(page, files.server(), '/investments', { activeBook });
  await expect(page.getByRole('heading', { name: 'Investments', exact: true })).toBeVisible();
}

async function openDetail(page: Page, activeBook: string, id: string) {
  await openShell(page, files.server(), `/investments/${id}`, { activeBook });
  await expect(page.getByRole('link', { name: '← Investments' })).toBeVisible();
}

test('without an active book the list points to Books', async ({ page }) => {
  await openList(page, null);
  await expect(page.getByText('No active book picked. Pick or create one in Books first.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Add' })).toHaveCount(0);
  await expectAccessible(page, 'investments, no active book');
});

test('holdings with and without contributions: partial summary, table rows, ring', async ({ page }) => {
  // A year after the contributions, when the values (never stamped) count.
  await page.clock.setFixedTime(new Date('2026-03-05T12:00:00'));
  await openList(page, mixed);
  // Largest current value first; equal values by name ignoring case.
  await expect(rows(page).locator('.inv-name')).toHaveText(['Nifty 50', 'Bitcoin', 'gold coins', 'Bank FD']);

  // Known: Nifty and FD (invested above 0); Bitcoin withdrew more than it put in, gold has nothing.
  await expect(tile(page, 'Invested')).toContainText('₹1,06,000');
  await expect(tile(page, 'Invested')).toContainText('2 of 4 holdings');
  await expect(tile(page, 'Current value')).toContainText('₹1,85,000');
  const gain = tile(page, 'Gain (2 of 4)');
  await expect(gain.locator('.inv-tile-value')).toHaveText('+₹19,000');
  await expect(gain.locator('.inv-tile-value .amount-positive')).toHaveCount(1);
  await expect(gain.locator('.inv-tile-hint')).toHaveText('+17.9 %');
  // Every holding with contributions and a value: 66,000 in, 1,55,000 a year later.
  await expect(tile(page, 'Portfolio XIRR').locator('.inv-tile-value')).toHaveText('134.8 %');

  const cells = (name: string) => row(page, name).locator('td');
  await expect(cells('Nifty 50')).toHaveText([
    'Nifty 50Index2 entries',
    '₹1,00,000',
    '₹1,20,000',
    '+₹20,000',
    '+20.0 %',
    '20.0 %',
    'Delete',
  ]);
  await expect(cells('gold coins')).toHaveText([
    'gold coinsGold',
    'No entries',
    '₹30,000',
    '—',
    '—',
    '—No contributions logged yet',
    'Delete',
  ]);
  // Withdrawals above contributions: invested is negative, a gain shows, a percent does not.
  await expect(cells('Bitcoin')).toHaveText([
    'BitcoinCrypto2 entries',
    '−₹40,000',
    '₹30,000',
    '+₹70,000',
    '—',
    '—no yearly rate between −99.99 % and +10,000 % fits these cash flows',
    'Delete',
  ]);
  await expect(cells('Bank FD')).toHaveText([
    'Bank FDFixed deposit1 entry',
    '₹6,000',
    '₹5,000',
    '−₹1,000',
    '−16.7 %',
    '−16.7 %',
    'Delete',
  ]);
  await expect(row(page, 'Bank FD').locator('td').nth(3)).toHaveClass(/amount-negative/);
  await expect(row(page, 'Nifty 50')).toHaveAttribute('title', 'Click to open detail');

  const donut = page.getByRole('img', { name: 'Allocation donut chart' });
  await expect(donut).toHaveAttribute('viewBox', '0 0 80 80');
  await expect(donut.locator('path')).toHaveCount(4);
  await expect(donut.locator('path').first()).toHaveAttribute('data-kind', 'index');
  await expectAccessible(page, 'investments, with data');

  // A click on the row (not on its link) opens the detail.
  await row(page, 'gold coins').locator('td').nth(2).click();
  await expect(page).toHaveURL(/\/investments\/inv_gold$/);
  await expect(page.getByRole('heading', { name: 'gold coins' })).toBeVisible();
});

test('with no contribution anywhere the summary asks for one', async ({ page }) => {
  await openList(page, zeros);
  await expect(tile(page, 'Invested')).toContainText('No contributions yet');
  await expect(tile(page, /^Gain$/)).toContainText('Log a contribution first');
  // Every value 0: only the background ring.
  const donut = page.getByRole('img', { name: 'Allocation donut chart' });
  await expect(donut.locator('circle')).toHaveCount(1);
  await expect(donut.locator('path')).toHaveCount(0);
});

test('adding holdings: empty value stores 0 and no time, a value stamps it, bad text is refused', async ({
  page,
}) => {
  await openList(page, empty);
  await expect(page.getByText('No investments in this book yet. Add your first one above.')).toBeVisible();
  await expect(page.getByRole('group', { name: 'Invested' })).toHaveCount(0);
  await expectAccessible(page, 'investments, empty');

  const name = page.getByPlaceholder('e.g. Index Fund');
  const value = page.getByPlaceholder('Current value (optional)');
  const add = page.getByRole('button', { name: 'Add', exact: true });
  await expect(add).toBeDisabled();
  await name.fill('   ');
  await expect(add).toBeDisabled();
  await expect(page.getByLabel('Kind')).toHaveValue('equity_mf');

  await name.fill('Parag Flexi');
  await value.pressSequentially('1.2.3x');
  await expect(value).toHaveValue('1.2.3');
  await add.click();
  await expect(page.getByRole('alert')).toHaveText('Couldn\'t parse "1.2.3"');

  await value.fill('');
  await add.click();
  await expect(row(page, 'Parag Flexi')).toBeVisible();
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(name).toHaveValue('');

  await name.fill('  Gold ETF ');
  await page.getByLabel('Kind').selectOption('gold');
  await value.fill('₹ 25,000.50');
  await name.press('Enter');
  await expect(rows(page).locator('.inv-name')).toHaveText(['Gold ETF', 'Parag Flexi']);
  await expect(value).toHaveValue('');

  const stored = await select<{
    name: string;
    kind: string;
    v: number;
    at: number | null;
    id: string;
    cur: string;
  }>(
    'SELECT name, kind, current_value_minor AS v, value_updated_at AS at, id, currency_code AS cur FROM investment WHERE book_id = $1 ORDER BY created_at',
    [empty],
  );
  expect(stored.map(({ name: n, kind, v, cur }) => [n, kind, v, cur])).toEqual([
    ['Parag Flexi', 'equity_mf', 0, 'INR'],
    ['Gold ETF', 'gold', 2500050, 'INR'],
  ]);
  expect(stored[0]?.at).toBeNull();
  expect(stored[1]?.at).toBeGreaterThan(0);
  expect(stored[1]?.id).toMatch(/^inv_[0-9A-Z]{26}$/);
});

test('deleting a holding asks first and keeps its transactions', async ({ page }) => {
  await openList(page, mixed);
  const remove = row(page, 'Bank FD').getByRole('button', { name: 'Delete Bank FD' });
  const asked: string[] = [];
  page.once('dialog', (box) => {
    asked.push(box.message());
    void box.dismiss();
  });
  await remove.click();
  await expect
    .poll(() => asked)
    .toEqual([
      'Soft-delete this investment? Linked contribution transactions stay in the DB; the holding vanishes from this list.',
    ]);
  await expect(row(page, 'Bank FD')).toBeVisible();
  await expect(remove).toBeFocused();
  page.once('dialog', (box) => void box.accept());
  await remove.click();
  await expect(row(page, 'Bank FD')).toHaveCount(0);
  // The holding no longer counts in the summary; its contribution stays.
  await expect(tile(page, 'Invested')).toContainText('₹1,00,000');
  const [txn] = await select<{ d: number | null }>(
    "SELECT deleted_at AS d FROM transaction_ WHERE id = 'txn_f1'",
  );
  expect(txn?.d).toBeNull();
  await openDetail(page, mixed, 'inv_fd');
  await expect(page.getByRole('alert')).toHaveText('Investment inv_fd not found.');
});

test('a missing holding shows the back link and the message', async ({ page }) => {
  await openDetail(page, mixed, 'inv_nothing');
  await expect(page.getByRole('alert')).toHaveText('Investment inv_nothing not found.');
  await expectAccessible(page, 'investment detail, not found');
  await page.getByRole('link', { name: '← Investments' }).click();
  await expect(page).toHaveURL(/\/investments$/);
});

test('the detail shows figures and contributions, withdrawals as such', async ({ page }) => {
  await openDetail(page, logging, 'inv_idx');
  await expect(page.getByRole('heading', { name: 'Index Fund' })).toBeVisible();
  await expect(page.locator('.inv-title-row .chip')).toHaveText('Index');
  await expect(tile(page, 'Invested')).toContainText('₹8,000');
  await expect(tile(page, 'Invested')).toContainText('2 entries');
  await expect(tile(page, 'Current value').getByRole('button')).toHaveText('₹20,000');
  await expect(tile(page, 'Current value').getByRole('button')).toHaveAttribute(
    'title',
    'Click to update from your broker app',
  );
  await expect(tile(page, 'Gain').locator('.inv-tile-value')).toHaveText('+₹12,000');
  await expect(tile(page, 'Gain')).toContainText('+150.0 %');

  const table = page.getByRole('table', { name: 'Contributions (2)' });
  await expect(table.locator('tbody tr').nth(0).locator('td')).toHaveText([
    '10 Feb 25',
    '—',
    'Withdrawal',
    '−₹2,000',
    '—',
    '—',
    'Delete',
  ]);
  await expect(table.locator('tbody tr').nth(1).locator('td')).toHaveText([
    '10 Jan 25',
    'Savings',
    'Contribution',
    '+₹10,000',
    '—',
    'January SIP, auto-debited from savings on the tenth',
    'Delete',
  ]);
  await expect(table.locator('tbody tr').nth(1).locator('td').nth(5)).toHaveAttribute(
    'title',
    'January SIP, auto-debited from savings on the tenth',
  );
  // The first open account of the book's list (newest first) is picked; archived ones are not offered.
  const from = page.getByLabel('From account');
  await expect(from).toHaveValue('acc_cash');
  await expect(from.locator('option')).toHaveText(['Pick account...', 'Cash (cash)', 'Savings (bank)']);
  await expectAccessible(page, 'investment detail, with data');
});

test('a long history is drawn a page at a time; the figures count every row', async ({ page }) => {
  await openDetail(page, long, 'inv_sip');
  const table = page.getByRole('table', { name: 'Contributions (30)' });
  const pager = page.getByRole('navigation', { name: 'Contribution pages' });
  await expect(table.locator('tbody tr')).toHaveCount(25);
  await expect(table.locator('tbody tr').first().locator('td').nth(0)).toHaveText('05 Jun 25');
  await expect(table.locator('tbody tr').last().locator('td').nth(0)).toHaveText('05 Jun 23');
  await expect(pager.getByText('page 1 of 2')).toBeVisible();
  await expect(pager.getByRole('button', { name: '← Prev' })).toBeDisabled();
  // 29 contributions of ₹1,000 less one withdrawal of ₹500, from all thirty rows.
  await expect(tile(page, 'Invested')).toContainText('₹28,500');
  await expect(tile(page, 'Invested')).toContainText('30 entries');
  await expect(tile(page, 'XIRR')).toContainText('%');

  await pager.getByRole('button', { name: 'Next →' }).click();
  await expect(pager.getByText('page 2 of 2')).toBeVisible();
  await expect(pager.getByRole('button', { name: 'Next →' })).toBeDisabled();
  await expect(table.locator('tbody tr').locator('td:first-child')).toHaveText([
    '05 May 23',
    '05 Apr 23',
    '05 Mar 23',
    '05 Feb 23',
    '05 Jan 23',
  ]);
  await expectAccessible(page, 'investment detail, second page of contributions');
});

test('saving the current value stamps its time, even when unchanged; Escape cancels', async ({ page }) => {
  await openDetail(page, logging, 'inv_idx');
  const stamp = async () =>
    (
      await select<{ v: number; at: number }>(
        "SELECT current_value_minor AS v, value_updated_at AS at FROM investment WHERE id = 'inv_idx'",
      )
    )[0];
  const valueButton = tile(page, 'Current value').getByRole('button');

  await valueButton.click();
  const input = page.getByLabel('Current value in rupees');
  await expect(input).toBeFocused();
  await expect(input).toHaveValue('20000');
  await input.press('Enter');
  await expect(input).toHaveCount(0);
  await expect(valueButton).toBeFocused();
  const unchanged = await stamp();
  expect(unchanged?.v).toBe(2000000);
  expect(unchanged?.at).toBeGreaterThan(1);

  await valueButton.click();
  await input.fill('99');
  await input.press('Escape');
  await expect(valueButton).toHaveText('₹20,000');
  expect((await stamp())?.at).toBe(unchanged?.at);

  await valueButton.click();
  await input.fill('1.2.3');
  await input.press('Enter');
  await expect(page.getByRole('alert')).toHaveText('Couldn\'t parse "1.2.3"');
  await input.fill('₹ 25,500');
  // Leaving the field saves too.
  await page.getByRole('heading', { name: 'Index Fund' }).click();
  await expect(valueButton).toHaveText('₹25,500');
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(tile(page, 'Gain').locator('.inv-tile-value')).toHaveText('+₹17,500');
  expect((await stamp())?.v).toBe(2550000);
});

test('logging a contribution checks its fields, then invested goes up; deleting one brings it down', async ({
  page,
}) => {
  await openDetail(page, logging, 'inv_idx');
  const amount = page.getByPlaceholder('e.g. 5000');
  const save = page.getByRole('button', { name: 'Save', exact: true });
  const date = page.getByLabel('Date');
  await expect(save).toBeDisabled();
  const today = await page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
  await expect(date).toHaveValue(today);

  await page.getByLabel('From account').selectOption('');
  await amount.fill('5000');
  await save.click();
  await expect(page.getByRole('alert')).toHaveText('Pick an account.');
  await page.getByLabel('From account').selectOption('acc_sav');
  await amount.fill('0');
  await save.click();
  await expect(page.getByRole('alert')).toHaveText('Amount must be greater than zero.');

  await date.fill('2025-03-05');
  await amount.fill('5,000');
  await page.getByPlaceholder('optional').fill('  March top-up  ');
  await save.click();
  const table = page.getByRole('table', { name: 'Contributions (3)' });
  await expect(table.locator('tbody tr').first().locator('td')).toHaveText([
    '05 Mar 25',
    'Savings',
    'Contribution',
    '+₹5,000',
    '—',
    'March top-up',
    'Delete',
  ]);
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(amount).toHaveValue('');
  await expect(page.getByPlaceholder('optional')).toHaveValue('');
  await expect(date).toHaveValue(today);
  await expect(page.getByLabel('From account')).toHaveValue('acc_sav');
  await expect(tile(page, 'Invested')).toContainText('₹13,000');
  await expect(tile(page, 'Invested')).toContainText('3 entries');

  const [written] = await select<Record<string, unknown>>(
    "SELECT book_id AS b, type, account_id AS a, investment_id AS i, amount_minor AS m, notes FROM transaction_ WHERE date = '2025-03-05' AND book_id = $1",
    [logging],
  );
  expect(written).toEqual({
    b: logging,
    type: 'investment_out',
    a: 'acc_sav',
    i: 'inv_idx',
    m: 500000,
    notes: 'March top-up',
  });

  const first = table.locator('tbody tr').first();
  page.once('dialog', (box) => {
    expect(box.message()).toBe('Delete this contribution? The Invested total updates immediately.');
    void box.accept();
  });
  await first.getByRole('button', { name: 'Delete' }).click();
  await expect(page.getByRole('table', { name: 'Contributions (2)' })).toBeVisible();
  await expect(tile(page, 'Invested')).toContainText('₹8,000');

  // The list agrees.
  await page.getByRole('link', { name: '← Investments' }).click();
  await expect(row(page, 'Index Fund').locator('td').nth(1)).toHaveText('₹8,000');
});

test('a holding without contributions, and the edit dialog', async ({ page }) => {
  await openDetail(page, mixed, 'inv_gold');
  await expect(tile(page, 'Invested')).toContainText('No contributions yet');
  await expect(tile(page, 'Invested')).toContainText('0 entries');
  await expect(tile(page, 'Gain').locator('.inv-tile-value')).toHaveText('—');
  await expect(page.getByText('No contributions logged yet. Add the first one above.')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Contributions (0)' })).toBeVisible();
  await expectAccessible(page, 'investment detail, empty');

  const edit = page.getByRole('button', { name: 'Edit' });
  await edit.click();
  const dialog = page.getByRole('dialog', { name: 'Edit investment' });
  const name = dialog.getByLabel('Name');
  await expect(name).toBeFocused();
  await expect(name).toHaveValue('gold coins');
  await expect(dialog.getByLabel('Type')).toHaveValue('gold');
  await expectAccessible(page, 'edit investment dialog');
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(edit).toBeFocused();

  await edit.click();
  await name.fill('  ');
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('Name cannot be empty.');
  await name.fill(' Sovereign Gold Bond ');
  await dialog.getByLabel('Type').selectOption('debt');
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('heading', { name: 'Sovereign Gold Bond' })).toBeVisible();
  await expect(page.locator('.inv-title-row .chip')).toHaveText('Debt / FD');
  const [stored] = await select<{ name: string; kind: string; at: number | null }>(
    "SELECT name, kind, value_updated_at AS at FROM investment WHERE id = 'inv_gold'",
  );
  // Renaming does not touch the value's time.
  expect(stored).toEqual({ name: 'Sovereign Gold Bond', kind: 'debt', at: null });
});

test('units give the gains first in, first out: the worked example, and a sale of more units than held refused', async ({
  page,
}) => {
  const gains = await book('Gains', 6_000);
  await account(gains, 'acc_g', 'Broker bank', 'bank', 1);
  await holding(gains, 'inv_g', 'Index fund', 'index', 0);
  await openDetail(page, gains, 'inv_g');
  const save = page.getByRole('button', { name: 'Save', exact: true });
  const log = async (type: string, date: string, amount: string, units: string) => {
    await page.getByLabel('Type', { exact: true }).selectOption(type);
    await page.getByLabel('Date', { exact: true }).fill(date);
    await page.getByPlaceholder('e.g. 5000').fill(amount);
    await page.getByLabel('Units', { exact: true }).fill(units);
  };
  await log('investment_out', '2024-04-01', '10,000', '100');
  await expect(page.getByText('₹100.00 a unit')).toBeVisible();
  await save.click();
  await expect(page.getByRole('table', { name: 'Contributions (1)' })).toBeVisible();
  await log('investment_out', '2024-10-01', '12000', '100');
  await save.click();
  await expect(page.getByRole('table', { name: 'Contributions (2)' })).toBeVisible();
  await log('investment_in', '2025-06-15', '19500', '150');
  await expect(page.getByText('Log a withdrawal')).toBeVisible();
  await expect(page.getByText('₹130.00 a unit')).toBeVisible();
  await save.click();
  const contributions = page.getByRole('table', { name: 'Contributions (3)' });
  await expect(contributions.locator('tbody tr').first().locator('td')).toHaveText([
    '15 Jun 25',
    'Broker bank',
    'Withdrawal',
    '−₹19,500',
    '150 @ ₹130.00',
    '—',
    'Delete',
  ]);

  await expect(tile(page, 'Units held')).toContainText('50');
  await expect(tile(page, 'Units held')).toContainText('cost ₹6,000');
  await expect(tile(page, 'Average cost per unit')).toContainText('₹120.00');

  const sales = page.getByRole('table', { name: 'Sales in FY 2025-26' });
  await expect(sales.locator('tbody tr td').nth(0)).toHaveText('15 Jun 25');
  await expect(sales.locator('tbody tr').first().locator('td').nth(4)).toHaveText('₹3,500');
  await expect(sales.locator('.gains-lots li')).toHaveText([
    '100 of 01 Apr 24: cost ₹10,000, gain ₹3,000, long term',
    '50 of 01 Oct 24: cost ₹6,000, gain ₹500, short term',
  ]);
  const totals = page.getByRole('table', { name: 'Totals for FY 2025-26' });
  await expect(totals.locator('tbody tr').first()).toHaveText(/Equity and index\s*₹500\s*₹3,000/);

  await expectAccessible(page, 'investment detail, units and capital gains');
  await page.screenshot({ path: 'test-results/screenshots/capital-gains-holding.png', fullPage: true });

  // Sixty more than the fifty held is refused, and nothing is written.
  await log('investment_in', '2025-07-01', '7000', '60');
  await save.click();
  await expect(page.getByRole('alert')).toHaveText('only 50 units are held on that date');
  await expect(page.getByRole('table', { name: 'Contributions (3)' })).toBeVisible();
  expect(await select('SELECT count(*) AS n FROM holding_units WHERE book_id = $1', [gains])).toEqual([
    { n: 3 },
  ]);

  // The same sale under Reports, with the holding named.
  await openShell(page, files.server(), '/reports?view=capital-gains', { activeBook: gains });
  await expect(page.getByRole('heading', { name: 'Capital gains by financial year' })).toBeVisible();
  const report = page.getByRole('table', { name: 'Sales in FY 2025-26' });
  await expect(report.locator('tbody tr').first().locator('td').nth(1)).toHaveText('Index fund');
  await expect(page.getByText(/defaults: check them against the rules of the year/)).toBeAttached();
  await page.getByText('Holding periods for long term').click();
  await expectAccessible(page, 'reports, capital gains');
  await page.screenshot({ path: 'test-results/screenshots/capital-gains-report.png', fullPage: true });
});
