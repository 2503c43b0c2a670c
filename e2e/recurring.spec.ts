import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);

let activeBook: string | null = null;

const pad = (n: number) => String(n).padStart(2, '0');
const ymd = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const daysFromToday = (days: number) => {
  const d = new Date();
  return ymd(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days));
};
const today = daysFromToday(0);
const todayDay = Number(today.slice(8));
// Days 1–31 as the rule titles name them.
const DAY_SUFFIX: Record<number, string> = Object.fromEntries(
  Array.from({ length: 31 }, (_, i) => [
    i + 1,
    [1, 21, 31].includes(i + 1)
      ? 'st'
      : [2, 22].includes(i + 1)
        ? 'nd'
        : [3, 23].includes(i + 1)
          ? 'rd'
          : 'th',
  ]),
);

async function openRecurring(page: Page) {
  await openShell(page, files.server(), '/recurring', { activeBook });
  await expect(page.getByRole('heading', { name: 'Recurring', exact: true })).toBeVisible();
}

const panel = (page: Page) => page.getByRole('region', { name: 'Upcoming · next 30 days' });
const ruleCard = (page: Page, title: string) => page.getByRole('group', { name: title, exact: true });
const pageError = (page: Page) => page.locator('.screen-error');

interface SeedRule {
  id: string;
  frequency?: string;
  dayOfMonth?: number | null;
  startDate: string;
  account?: string | null;
  category?: string | null;
  amount?: number | null;
  type?: string | null;
  to?: string | null;
  notes?: string | null;
}

const seedRule = (bookId: string, r: SeedRule) =>
  sql(
    `INSERT INTO recurrence (id, book_id, frequency, interval, day_of_month, weekday_mask, start_date, end_date, rrule,
       template_account_id, template_category_id, template_amount_minor, template_type, template_transfer_account_id,
       template_notes, created_at, updated_at)
     VALUES ($1, $2, $3, 1, $4, 0, $5, NULL, 'RRULE:FREQ=MONTHLY', $6, $7, $8, $9, $10, $11, 1, 1)`,
    [
      r.id,
      bookId,
      r.frequency ?? 'monthly',
      r.dayOfMonth ?? null,
      r.startDate,
      r.account ?? null,
      r.category ?? null,
      r.amount ?? null,
      r.type ?? null,
      r.to ?? null,
      r.notes ?? null,
    ],
  );

async function addRule(page: Page, fill: () => Promise<void>) {
  await fill();
  await page.getByRole('button', { name: 'Add', exact: true }).click();
}

test('without an active book the screen points to Books', async ({ page }) => {
  await openRecurring(page);
  await expect(page.getByText('No active book picked. Pick or create one in Books first.')).toBeVisible();
  await expectAccessible(page, 'recurring, no book');
});

test('an empty book shows the form and no Upcoming panel', async ({ page }) => {
  activeBook = await book('Household', 1_000);
  await account(activeBook, 'acc_old', 'Old', 'bank', 1_000, { archived: 1 });
  await account(activeBook, 'acc_hdfc', 'HDFC', 'bank', 2_000);
  await account(activeBook, 'acc_cash', 'Cash', 'cash', 3_000);
  await category(activeBook, 'cat_rent', 'Rent', 'expense');
  await openRecurring(page);
  await expect(page.getByText('No recurrences in this book yet. Add one above.')).toBeVisible();
  await expect(panel(page)).toHaveCount(0);

  await expect(page.getByLabel('Frequency')).toHaveValue('monthly');
  await expect(page.getByLabel('Frequency').locator('option')).toHaveText([
    'Daily',
    'Weekly',
    'Monthly',
    'Quarterly',
    'Yearly',
  ]);
  await expect(page.getByLabel('Every')).toHaveValue('1');
  await expect(page.getByLabel('Day of month')).toHaveValue('5');
  await expect(page.getByLabel('Starts')).toHaveValue(today);
  await expect(page.getByLabel('Ends (optional)')).toHaveValue('');
  // The first live account is offered; archived ones are not.
  const accountSelect = page.getByLabel('Account', { exact: true });
  await expect(accountSelect).toHaveValue('acc_cash');
  await expect(accountSelect.locator('option')).toHaveText(['—', 'Cash (cash)', 'HDFC (bank)']);
  await expect(page.getByLabel('Type').locator('option')).toHaveText([
    'Expense',
    'Income',
    'Invest',
    'Withdraw',
    'Transfer',
  ]);
  await expect(page.getByLabel('To account')).toHaveCount(0);
  await page.getByLabel('Type').selectOption({ label: 'Transfer' });
  await expect(page.getByLabel('To account').locator('option')).toHaveText(['—', 'HDFC (bank)']);
  await page.getByLabel('Type').selectOption({ label: 'Expense' });

  // Typing filters: digits only, and amount characters only.
  await page.getByLabel('Every').fill('2x');
  await expect(page.getByLabel('Every')).toHaveValue('2');
  await page.getByLabel('Every').fill('1');
  await page.getByLabel('Amount').fill('₹1,2a00');
  await expect(page.getByLabel('Amount')).toHaveValue('₹1,200');
  await page.getByLabel('Amount').fill('');
  await expectAccessible(page, 'recurring, empty');
});

test('a monthly rule with a template is marked paid on its occurrence date', async ({ page }) => {
  await openRecurring(page);
  await addRule(page, async () => {
    await page.getByLabel('Day of month').fill(String(todayDay));
    await page.getByLabel('Account', { exact: true }).selectOption({ label: 'HDFC (bank)' });
    await page.getByLabel('Category').selectOption({ label: 'Rent' });
    await page.getByLabel('Amount').fill('12,000');
    await page.getByLabel('Notes').fill('  House rent ');
  });
  const title = `Monthly on the ${todayDay}${DAY_SUFFIX[todayDay]}`;
  const card = ruleCard(page, title);
  await expect(card).toBeVisible();
  await expect(card).toContainText('monthly');
  await expect(card).toContainText('₹12,000');
  await expect(card).toContainText('expense · Rent · from HDFC (bank)');
  await expect(card).toContainText('House rent');
  await expect(card).toContainText(`Next: ${today}`);
  await expect(card).toContainText(/then \d{4}-\d\d-\d\d · \d{4}-\d\d-\d\d/);
  await expect(card.getByRole('button', { name: 'Edit template' })).toBeVisible();
  // The form keeps its choices but empties Every, the end, the amount and the notes.
  await expect(page.getByLabel('Every')).toHaveValue('1');
  await expect(page.getByLabel('Amount')).toHaveValue('');
  await expect(page.getByLabel('Notes')).toHaveValue('');
  await expect(page.getByLabel('Account', { exact: true })).toHaveValue('acc_hdfc');

  const [stored] = await select<Record<string, unknown>>(
    `SELECT id, interval, day_of_month AS d, weekday_mask AS m, rrule, template_notes AS notes, template_type AS type
       FROM recurrence WHERE book_id = $1`,
    [activeBook],
  );
  expect(stored).toMatchObject({
    interval: 1,
    d: todayDay,
    m: 0,
    rrule: `RRULE:FREQ=MONTHLY;BYMONTHDAY=${todayDay}`,
    notes: 'House rent',
    type: 'expense',
  });

  const row = panel(page).getByRole('row').filter({ hasText: today });
  await expect(row).toHaveCount(1);
  await expect(row.getByRole('cell')).toHaveText([today, 'House rentRentHDFC', '−₹12,000', 'Mark paid']);
  await expectAccessible(page, 'recurring, with data');

  await row.getByRole('button', { name: /^Mark paid/ }).click();
  await expect(row).toHaveCount(0);
  const txns = await select<Record<string, unknown>>(
    `SELECT date, amount_minor AS amount, type, account_id AS account, transfer_account_id AS "to",
            category_id AS category, notes, recurrence_id AS rid, currency_code AS currency
       FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL`,
    [activeBook],
  );
  expect(txns).toEqual([
    {
      date: today,
      amount: 1200000,
      type: 'expense',
      account: 'acc_hdfc',
      to: null,
      category: 'cat_rent',
      notes: 'House rent',
      rid: stored?.id,
      currency: 'INR',
    },
  ]);
  await page.reload();
  await expect(panel(page)).toBeVisible();
  await expect(panel(page).getByText('Loading…')).toHaveCount(0);
  await expect(panel(page).getByRole('row').filter({ hasText: today })).toHaveCount(0);
});

test('a weekly rule with every toggle off falls on its start weekday; Every 0 reads as 1', async ({
  page,
}) => {
  await openRecurring(page);
  await addRule(page, async () => {
    await page.getByLabel('Frequency').selectOption({ label: 'Weekly' });
    await expect(page.getByLabel('Day of month')).toHaveCount(0);
    const monday = page.getByRole('group', { name: 'Weekdays' }).getByRole('button', { name: 'Mon' });
    await expect(monday).toHaveAttribute('aria-pressed', 'true');
    await monday.click();
    await expect(monday).toHaveAttribute('aria-pressed', 'false');
    await page.getByLabel('Every').fill('0');
    await page.getByLabel('Starts').fill('2025-01-01'); // a Wednesday
    await page.getByLabel('Amount').fill('');
  });
  const card = ruleCard(page, 'Weekly');
  await expect(card).toBeVisible();
  await expect(card.getByText('no amount set')).toBeVisible();
  await expect(card.getByRole('button', { name: 'Add template' })).toBeVisible();
  const [stored] = await select<Record<string, unknown>>(
    `SELECT interval, weekday_mask AS m, day_of_month AS d, rrule, template_type AS type, template_account_id AS acc
       FROM recurrence WHERE book_id = $1 AND frequency = 'weekly'`,
    [activeBook],
  );
  expect(stored).toEqual({
    interval: 1,
    m: 0,
    d: null,
    rrule: 'RRULE:FREQ=WEEKLY',
    type: null,
    acc: 'acc_cash',
  });
  const next = (await card.locator('.eyebrow').textContent())?.replace('Next: ', '') ?? '';
  expect(new Date(`${next}T12:00:00`).getDay()).toBe(3);
});

test('an end date before the start is refused with the engine message, when adding and when setting it', async ({
  page,
}) => {
  await openRecurring(page);
  const yesterday = daysFromToday(-1);
  const before = await select<{ c: number }>('SELECT COUNT(*) AS c FROM recurrence');
  await addRule(page, async () => {
    await page.getByLabel('Frequency').selectOption({ label: 'Daily' });
    await page.getByLabel('Ends (optional)').fill(yesterday);
  });
  await expect(pageError(page)).toHaveText(`end_date ${yesterday} is before start_date ${today}`);
  expect(await select<{ c: number }>('SELECT COUNT(*) AS c FROM recurrence')).toEqual(before);
  await page.getByLabel('Ends (optional)').fill('');

  const card = ruleCard(page, 'Weekly');
  const opener = card.getByRole('button', { name: 'Set end date' });
  await opener.click();
  await expect(pageError(page)).toHaveCount(0);
  const dialog = page.getByRole('dialog', { name: 'Set end date' });
  await expect(dialog.getByLabel('End date')).toBeFocused();
  await expect(dialog.getByRole('button', { name: 'Clear' })).toHaveCount(0);
  await dialog.getByLabel('End date').fill('2024-12-31');
  await expect(dialog.getByRole('button', { name: 'Clear' })).toBeVisible();
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(pageError(page)).toHaveText('end_date 2024-12-31 is before start_date 2025-01-01');
  await expect(dialog).toBeVisible();
  await expectAccessible(page, 'recurring, end date dialog');

  await dialog.getByLabel('End date').fill('2025-12-31');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(opener).toBeFocused();
  await expect(card.getByText('ends 2025-12-31')).toBeVisible();
  const [stored] = await select<Record<string, unknown>>(
    "SELECT end_date AS e, rrule FROM recurrence WHERE frequency = 'weekly'",
  );
  expect(stored).toEqual({ e: '2025-12-31', rrule: 'RRULE:FREQ=WEEKLY;UNTIL=20251231' });

  // Clearing brings the rule back to no end; Escape leaves without saving.
  await opener.click();
  await dialog.getByRole('button', { name: 'Clear' }).click();
  await expect(dialog.getByLabel('End date')).toHaveValue('');
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(card.getByText('ends 2025-12-31')).toBeVisible();
  await opener.click();
  await dialog.getByRole('button', { name: 'Clear' }).click();
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(card.getByText('ends 2025-12-31')).toHaveCount(0);
});

test('a template is added through its dialog, then the rule is deleted', async ({ page }) => {
  await openRecurring(page);
  const card = ruleCard(page, 'Weekly');
  await card.getByRole('button', { name: 'Add template' }).click();
  const dialog = page.getByRole('dialog', { name: 'Template' });
  await expect(dialog.getByLabel('Account', { exact: true })).toBeFocused();
  await expect(dialog.getByLabel('Type')).toHaveValue('expense');
  await dialog.getByLabel('Amount').fill('2500.5');
  await dialog.getByLabel('Type').selectOption({ label: 'Income' });
  await dialog.getByLabel('Notes').fill('Pocket money');
  await expectAccessible(page, 'recurring, template dialog');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(card).toContainText('₹2,501');
  await expect(card).toContainText('income · into Cash (cash)');

  await card.getByRole('button', { name: 'Edit template' }).click();
  await expect(dialog.getByLabel('Amount')).toHaveValue('2500.5');
  await dialog.getByLabel('Amount').fill('1.2.3');
  await dialog.getByRole('button', { name: 'Save' }).click();
  await expect(pageError(page)).toHaveText('Couldn\'t parse "1.2.3"');
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  await card.getByRole('button', { name: 'Delete' }).click();
  const confirm = page.getByRole('dialog', { name: 'Delete recurrence' });
  await expect(confirm).toContainText(
    'This stops suggesting future occurrences. Past transactions linked to it stay in the database.',
  );
  await expectAccessible(page, 'recurring, delete dialog');
  await confirm.getByRole('button', { name: 'Delete' }).click();
  await expect(card).toHaveCount(0);
  const [row] = await select<{ d: number | null }>(
    "SELECT deleted_at AS d FROM recurrence WHERE frequency = 'weekly'",
  );
  expect(row?.d).not.toBeNull();
});

test('a transfer without destination and a rule without account cannot be marked paid', async ({ page }) => {
  activeBook = await book('Templates', 2_000);
  await account(activeBook, 'acc_t1', 'Salary', 'bank', 1_000);
  await seedRule(activeBook, {
    id: 'rec_transfer',
    dayOfMonth: todayDay,
    startDate: '2020-01-01',
    account: 'acc_t1',
    amount: 500000,
    type: 'transfer',
    notes: 'To savings',
  });
  await seedRule(activeBook, {
    id: 'rec_noaccount',
    dayOfMonth: todayDay,
    startDate: '2021-01-01',
    amount: 100,
    type: 'expense',
  });
  await openRecurring(page);
  const rows = panel(page).getByRole('row').filter({ hasText: today });
  await expect(rows).toHaveCount(2);
  const transfer = rows.filter({ hasText: 'To savings' });
  await expect(transfer.getByRole('cell').nth(2)).toHaveText('₹5,000');
  const noAccount = rows.filter({ hasText: 'Monthly' });
  await expect(noAccount.getByRole('cell').nth(2)).toHaveText('no template');
  await expect(noAccount.getByRole('button', { name: /^Mark paid/ })).toBeDisabled();

  await transfer.getByRole('button', { name: /^Mark paid/ }).click();
  await expect(panel(page).getByRole('alert')).toHaveText(
    '"To savings" is a transfer but has no destination account. Edit its template and pick where the money goes.',
  );
  await expect(rows).toHaveCount(2);
  expect(await select('SELECT id FROM transaction_ WHERE book_id = $1', [activeBook])).toEqual([]);
});

test('two rules due on one day appear in the order of their start dates', async ({ page }) => {
  activeBook = await book('Order', 3_000);
  await account(activeBook, 'acc_o1', 'Wallet', 'cash', 1_000);
  // Added later but starting earlier: the start date decides.
  await seedRule(activeBook, {
    id: 'rec_b',
    dayOfMonth: todayDay,
    startDate: '2023-05-01',
    notes: 'Starts later',
  });
  await seedRule(activeBook, {
    id: 'rec_a',
    dayOfMonth: todayDay,
    startDate: '2022-05-01',
    notes: 'Starts earlier',
  });
  await openRecurring(page);
  await expect(panel(page).getByRole('row').filter({ hasText: today }).locator('.upcoming-label')).toHaveText(
    ['Starts earlier', 'Starts later'],
  );
  await expect(page.locator('.rule-card .rule-notes')).toHaveText(['Starts earlier', 'Starts later']);
});

test('an unpaid occurrence of the last 30 days stays as Overdue with its Mark paid', async ({ page }) => {
  activeBook = await book('Overdue', 4_000);
  await account(activeBook, 'acc_d1', 'HDFC', 'bank', 1_000);
  const due = daysFromToday(-10);
  await seedRule(activeBook, {
    id: 'rec_due',
    dayOfMonth: Number(due.slice(8)),
    startDate: daysFromToday(-40),
    account: 'acc_d1',
    amount: 150000,
    type: 'expense',
    notes: 'Internet',
  });
  await openRecurring(page);
  const overdue = panel(page).getByRole('table', { name: 'Overdue' });
  await expect(overdue.getByRole('row').filter({ hasText: due }).getByRole('cell')).toHaveText([
    due,
    'InternetHDFC',
    '−₹1,500',
    'Mark paid',
  ]);
  await expectAccessible(page, 'recurring, overdue');
  await overdue.getByRole('button', { name: `Mark paid: Internet on ${due}` }).click();
  await expect(overdue).toHaveCount(0);
  expect(
    await select(
      'SELECT date, amount_minor AS amount FROM transaction_ WHERE recurrence_id = $1 AND deleted_at IS NULL',
      ['rec_due'],
    ),
  ).toEqual([{ date: due, amount: 150000 }]);
  await page.reload();
  await expect(panel(page).getByRole('table', { name: 'Upcoming' })).toBeVisible();
  await expect(overdue).toHaveCount(0);
});
