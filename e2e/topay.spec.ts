import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, select, book, account } = seed(files.server);

// 20:00 UTC on 9 March is 10 March in India: the month shown is local, "today" is the UTC date.
const NOW = new Date('2026-03-09T20:00:00Z');
test.use({ timezoneId: 'Asia/Kolkata' });

let bookId: string | null = null;

async function open(page: Page) {
  await page.clock.setFixedTime(NOW);
  await openShell(page, files.server(), '/topay', { activeBook: bookId });
}

const items = (page: Page) => page.getByRole('list', { name: 'Items' }).getByRole('listitem');
const names = (page: Page) => items(page).locator('.topay-name');
const item = (page: Page, name: string) => items(page).filter({ has: page.getByText(name, { exact: true }) });
const title = (page: Page) => page.getByRole('heading', { level: 1 });
const figures = (page: Page) => page.locator('.topay-figures dd');

async function seedItem(month: string, name: string, amount: number, due: string | null, sort = 0, paid = 0) {
  await sql(
    `INSERT INTO to_pay (id, book_id, month, name, amount_minor, due_date, source_kind, paid, paid_on, sort, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, 'custom', $7, $8, $9, 1, 1)`,
    [`top_${month}${name}`, bookId, month, name, amount, due, paid, paid ? `${month}-02` : null, sort],
  );
}

async function add(page: Page, name: string, amount: string, due = '') {
  await page.getByLabel('Name', { exact: true }).fill(name);
  await page.getByLabel('Amount ₹').fill(amount);
  await page.getByLabel('Due date').fill(due);
  await page.getByRole('button', { name: 'Add', exact: true }).click();
}

test('without an active book the screen asks for one', async ({ page }) => {
  await open(page);
  await expect(page.getByRole('heading', { name: 'To Pay', exact: true })).toBeVisible();
  await expect(page.getByText('Pick or create a book first.', { exact: true })).toBeVisible();
  await expectAccessible(page, 'to pay, no book');
});

test('an empty month offers the copy, which finds nothing in an empty last month', async ({ page }) => {
  bookId = await book('Home', 1_000);
  await open(page);
  await expect(title(page)).toHaveText('March 2026');
  await expect(
    page.getByText('Nothing listed for this month yet. Add items above or copy from last month.'),
  ).toBeVisible();
  await expect(figures(page)).toHaveText(['₹0', '₹0', '₹0', '₹0']);
  await expectAccessible(page, 'to pay, empty');
  await page.getByRole('button', { name: 'copy from last month' }).click();
  await expect(page.getByRole('alert')).toHaveText('Nothing to copy from last month.');
  await expect(items(page)).toHaveCount(0);
});

test('items come from cards, EMIs or by hand; amounts are checked', async ({ page }) => {
  await account(bookId!, 'acc_card', 'HDFC Regalia', 'card', 1);
  await account(bookId!, 'acc_oldcard', 'Old card', 'card', 2, { archived: 1 });
  await account(bookId!, 'acc_bank', 'Savings', 'bank', 3);
  for (const [id, name, status] of [
    ['loan_home', 'Home loan', 'active'],
    ['loan_car', 'Car loan', 'closed'],
  ]) {
    await sql(
      `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
         emi_minor, status, created_at, updated_at) VALUES ($1, $2, 'acc_bank', $3, 'mortgage', 100, 9, 12, '2026-01-01',
         4512345, $4, 1, 1)`,
      [id, bookId, name, status],
    );
  }
  await open(page);
  const from = page.getByLabel('Add from');
  await expect(from.locator('optgroup')).toHaveCount(2);
  await expect(from.locator('option')).toHaveText(['Custom item', 'HDFC Regalia', 'Home loan']);

  await from.selectOption({ label: 'Home loan' });
  await expect(page.getByLabel('Name', { exact: true })).toHaveValue('Home loan');
  await expect(page.getByLabel('Amount ₹')).toHaveValue('45123.45');
  await page.getByLabel('Amount ₹').fill('45,000');
  await page.getByLabel('Due date').fill('2026-03-05');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await expect(names(page)).toHaveText(['Home loan']);
  await expect(from).toHaveValue('custom');
  await expect(page.getByLabel('Name', { exact: true })).toHaveValue('');

  await from.selectOption({ label: 'HDFC Regalia' });
  await expect(page.getByLabel('Name', { exact: true })).toHaveValue('HDFC Regalia');
  await expect(page.getByLabel('Amount ₹')).toHaveValue('');
  await page.getByLabel('Amount ₹').fill('-1');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await expect(page.getByRole('alert')).toHaveText('Enter a valid amount.');
  await page.getByLabel('Amount ₹').fill('12,500.50');
  await page.getByLabel('Due date').fill('2026-03-08');
  await page.getByRole('button', { name: 'Add', exact: true }).click();
  await expect(items(page)).toHaveCount(2);
  await expect(page.getByRole('alert')).toHaveCount(0);

  await from.selectOption({ label: 'Home loan' });
  await from.selectOption({ label: 'Custom item' });
  await expect(page.getByLabel('Name', { exact: true })).toHaveValue('');
  await expect(page.getByLabel('Amount ₹')).toHaveValue('');
  await expect(page.getByRole('button', { name: 'Add', exact: true })).toBeDisabled();
  await add(page, 'Chitty', '');
  await expect(items(page)).toHaveCount(3);
  await add(page, 'Maid', '3000', '2026-03-09');
  await expect(items(page)).toHaveCount(4);

  expect(
    await select(
      `SELECT name, amount_minor AS a, source_kind AS k, source_account_id AS acc, source_loan_id AS loan, sort
         FROM to_pay WHERE month = '2026-03' ORDER BY sort`,
    ),
  ).toEqual([
    { name: 'Home loan', a: 4500000, k: 'loan', acc: null, loan: 'loan_home', sort: 0 },
    { name: 'HDFC Regalia', a: 1250050, k: 'card', acc: 'acc_card', loan: null, sort: 1 },
    { name: 'Chitty', a: 0, k: 'custom', acc: null, loan: null, sort: 2 },
    { name: 'Maid', a: 300000, k: 'custom', acc: null, loan: null, sort: 3 },
  ]);
  // Dated items first by date, undated last.
  await expect(names(page)).toHaveText(['Home loan', 'HDFC Regalia', 'Maid', 'Chitty']);
  await expect(figures(page)).toHaveText(['₹60,501', '₹0', '₹60,501', '₹0']);
  await expectAccessible(page, 'to pay, with data');
});

test('an item due yesterday by the UTC date is overdue until ticked', async ({ page }) => {
  await open(page);
  // Due 8 March: yesterday in UTC. Due 9 March: today in UTC, though already yesterday in India.
  await expect(item(page, 'HDFC Regalia').getByText('overdue')).toBeVisible();
  await expect(item(page, 'Home loan').getByText('overdue')).toBeVisible();
  await expect(item(page, 'Maid').getByText('overdue')).toHaveCount(0);
  await expect(item(page, 'Chitty').locator('.topay-due')).toHaveText('—');

  await page.getByRole('checkbox', { name: 'Mark HDFC Regalia paid' }).click();
  await expect(item(page, 'HDFC Regalia').getByText('overdue')).toHaveCount(0);
  await expect(item(page, 'HDFC Regalia')).toContainText('paid 2026-03-09');
  await expect(names(page)).toHaveText(['Home loan', 'Maid', 'Chitty', 'HDFC Regalia']);
  await expect(figures(page)).toHaveText(['₹60,501', '₹12,501', '₹48,000', '₹12,501']);
  await expectAccessible(page, 'to pay, with a ticked item');

  await page.getByRole('checkbox', { name: 'Mark HDFC Regalia paid' }).click();
  await expect(item(page, 'HDFC Regalia').getByText('overdue')).toBeVisible();
  expect(await select("SELECT paid, paid_on AS p FROM to_pay WHERE name = 'HDFC Regalia'")).toEqual([
    { paid: 0, p: null },
  ]);
});

test('an item is edited in place and removed', async ({ page }) => {
  await open(page);
  await page.getByRole('button', { name: 'Edit Chitty' }).click();
  const name = page.getByRole('textbox', { name: 'Name', exact: true }).last();
  await expect(name).toBeFocused();
  await expect(page.getByRole('textbox', { name: 'Amount', exact: true })).toHaveValue('0.00');
  await name.fill('  ');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('alert')).toHaveText("Name can't be empty.");
  await name.fill('Chitty fund');
  await page.getByRole('textbox', { name: 'Amount', exact: true }).fill('x');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(page.getByRole('alert')).toHaveText('Enter a valid amount.');
  await page.getByRole('textbox', { name: 'Amount', exact: true }).fill('5,000');
  await page.getByLabel('Due date', { exact: true }).last().fill('2026-03-20');
  await page.getByRole('button', { name: 'Save' }).click();
  await expect(item(page, 'Chitty fund')).toContainText('2026-03-20');
  await expect(item(page, 'Chitty fund')).toContainText('₹5,000.00');
  await expect(page.getByRole('button', { name: 'Edit Chitty fund' })).toBeFocused();

  await page.getByRole('button', { name: 'Edit Maid' }).click();
  await page.getByRole('button', { name: 'cancel' }).click();
  await expect(page.getByRole('button', { name: 'Edit Maid' })).toBeFocused();

  await page.getByRole('button', { name: 'Remove Maid' }).click();
  await expect(item(page, 'Maid')).toHaveCount(0);
  expect(await select("SELECT deleted_at IS NOT NULL AS gone FROM to_pay WHERE name = 'Maid'")).toEqual([
    { gone: 1 },
  ]);
});

test('copying clamps the 31st into a 30-day month and into February, and twice copies twice', async ({
  page,
}) => {
  await seedItem('2026-01', 'Rent', 2_000_000, '2026-01-31', 0);
  await seedItem('2026-01', 'Gym', 150_000, null, 1, 1);
  await seedItem('2026-05', 'Insurance', 500_000, '2026-05-31', 0);
  await open(page);

  await page.getByRole('button', { name: '← Prev' }).click();
  await expect(title(page)).toHaveText('February 2026');
  await page.getByRole('button', { name: 'copy from last month' }).click();
  await expect(names(page)).toHaveText(['Rent', 'Gym']);
  await expect(item(page, 'Rent').locator('.topay-due')).toContainText('2026-02-28');
  // Copies start unticked.
  await expect(page.getByRole('checkbox', { name: 'Mark Gym paid' })).not.toBeChecked();
  await page.getByRole('button', { name: "⟳ Copy last month's list" }).click();
  await expect(names(page)).toHaveText(['Rent', 'Rent', 'Gym', 'Gym']);

  for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Next →' }).click();
  await expect(title(page)).toHaveText('June 2026');
  await page.getByRole('button', { name: 'copy from last month' }).click();
  await expect(item(page, 'Insurance').locator('.topay-due')).toContainText('2026-06-30');
  // The year's paid total counts every month: January's ticked gym fee.
  await expect(figures(page).nth(3)).toHaveText('₹1,500');

  await page.getByRole('button', { name: 'This month' }).click();
  await expect(title(page)).toHaveText('March 2026');
});

test("from January, Prev shows December of the year before, and January's copy reads it", async ({
  page,
}) => {
  await seedItem('2025-12', 'Card bill', 900_000, '2025-12-31', 0, 1);
  await open(page);
  for (let i = 0; i < 2; i++) await page.getByRole('button', { name: '← Prev' }).click();
  await expect(title(page)).toHaveText('January 2026');
  await expect(names(page)).toHaveText(['Rent', 'Gym']);
  await page.getByRole('button', { name: "⟳ Copy last month's list" }).click();
  await expect(item(page, 'Card bill').locator('.topay-due')).toContainText('2026-01-31');
  await page.getByRole('button', { name: '← Prev' }).click();
  await expect(title(page)).toHaveText('December 2025');
  await expect(names(page)).toHaveText(['Card bill']);
  await expect(figures(page)).toHaveText(['₹9,000', '₹9,000', '₹0', '₹9,000']);
});
