import { expect, test, type Page } from '@playwright/test';
import { openShell, readStoredActiveBook, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });

async function openBooks(page: Page) {
  await openShell(page, files.server(), '/settings/books');
  await expect(page.getByRole('heading', { name: 'Books', exact: true })).toBeVisible();
}

const books = (page: Page) => page.getByRole('list', { name: 'Books' }).getByRole('listitem');
const card = (page: Page, name: string) => books(page).filter({ has: page.getByText(name, { exact: true }) });
const activeId = async (page: Page) =>
  ((await readStoredActiveBook(page)) as { state?: { activeBookId?: string | null } } | null)?.state
    ?.activeBookId ?? null;

async function create(page: Page, name: string, kind = 'personal') {
  await page.getByPlaceholder('e.g. Personal, Business').fill(name);
  await page.getByLabel('Kind').selectOption(kind);
  await page.getByRole('button', { name: 'Create' }).click();
  await expect(card(page, name)).toBeVisible();
}

test('creating books: the first becomes active, the form resets, blanks do nothing', async ({ page }) => {
  await openBooks(page);
  await expect(page.getByText('No books yet. Create your first one above.')).toBeVisible();
  const name = page.getByPlaceholder('e.g. Personal, Business');
  const createButton = page.getByRole('button', { name: 'Create' });
  await expect(name).toHaveAttribute('maxlength', '64');
  await expect(page.getByLabel('Kind')).toHaveValue('personal');
  await name.fill('   ');
  await expect(createButton).toBeDisabled();

  await create(page, 'Personal');
  await expect(name).toHaveValue('');
  await expect(card(page, 'Personal').getByText('active', { exact: true })).toBeVisible();
  await expect(card(page, 'Personal').getByRole('button', { name: 'Set active' })).toHaveCount(0);
  await expect(page.getByRole('combobox', { name: 'Active book' })).toContainText('Personal');

  await create(page, 'Studio', 'business');
  await expect(page.getByLabel('Kind')).toHaveValue('personal');
  await expect(books(page).locator('.row-name')).toHaveText(['Studio', 'Personal']);
  await expect(card(page, 'Studio').getByText('business')).toBeVisible();
  await expect(card(page, 'Studio').getByText('active', { exact: true })).toHaveCount(0);
  // The switcher learns of the new book at once.
  await expect(page.getByRole('combobox', { name: 'Active book' }).locator('option')).toHaveText([
    'Studio',
    'Personal',
  ]);

  await card(page, 'Studio').getByRole('button', { name: 'Set active' }).click();
  await expect(card(page, 'Studio').getByText('active', { exact: true })).toBeVisible();
  await expect(card(page, 'Personal').getByRole('button', { name: 'Set active' })).toBeVisible();
});

test('rename saves on Enter or leaving the field, Escape and blanks keep the old name', async ({ page }) => {
  await openBooks(page);
  const field = page.getByRole('textbox', { name: 'Book name' });

  await card(page, 'Studio').getByRole('button', { name: 'Rename' }).click();
  await expect(field).toBeFocused();
  await expect(field).toHaveValue('Studio');
  await expect(card(page, 'Studio').getByRole('button', { name: 'Rename' })).toHaveCount(0);
  await field.fill('   ');
  await field.press('Enter');
  await expect(field).toHaveCount(0);
  await expect(card(page, 'Studio')).toBeVisible();

  await card(page, 'Studio').getByRole('button', { name: 'Rename' }).click();
  await field.fill('Nope');
  await field.press('Escape');
  await expect(field).toHaveCount(0);
  await expect(card(page, 'Studio')).toBeVisible();

  await card(page, 'Studio').getByRole('button', { name: 'Rename' }).click();
  await field.fill('  Studio Works  ');
  await field.press('Enter');
  await expect(card(page, 'Studio Works')).toBeVisible();

  await card(page, 'Personal').getByRole('button', { name: 'Rename' }).click();
  await field.fill('Home');
  await page.getByRole('heading', { name: 'Books', exact: true }).click();
  await expect(card(page, 'Home')).toBeVisible();
  const rows = await files.server().call<Array<{ name: string }>>('db_select', {
    sql: 'SELECT name FROM book WHERE deleted_at IS NULL ORDER BY name',
    params: [],
  });
  expect(rows.map((r) => r.name)).toEqual(['Home', 'Studio Works']);
});

test('deleting a book asks for its exact name and moves the active book to the newest left', async ({
  page,
}) => {
  await openBooks(page);
  await create(page, 'Third');
  // Make "Home" (the oldest) active, with an account inside it.
  await card(page, 'Home').getByRole('button', { name: 'Set active' }).click();
  const homeId = (await activeId(page)) as string;
  await files.server().call('db_execute', {
    sql: `INSERT INTO account (id, book_id, name, kind, opening_balance_minor, currency_code, archived, created_at, updated_at)
          VALUES ('acc_home', $1, 'Cash', 'cash', 0, 'INR', 0, 1, 1)`,
    params: [homeId],
  });

  await card(page, 'Home').getByRole('button', { name: 'Delete' }).click();
  const dialog = page.getByRole('dialog', { name: 'Delete book' });
  await expect(dialog).toContainText(
    "This permanently removes Home and everything inside it: accounts, categories, transactions, loans, investments and lending. This can't be undone from the app.",
  );
  const typed = dialog.getByLabel('Type Home to confirm');
  await expect(typed).toBeFocused();
  await expect(typed).toHaveAttribute('placeholder', 'Home');
  const confirm = dialog.getByRole('button', { name: 'Delete this book' });
  await expect(confirm).toBeDisabled();
  await typed.fill('home');
  await expect(confirm).toBeDisabled();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);

  await card(page, 'Home').getByRole('button', { name: 'Delete' }).click();
  await dialog.getByLabel('Type Home to confirm').fill('  Home ');
  await dialog.getByRole('button', { name: 'Delete this book' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(books(page).locator('.row-name')).toHaveText(['Third', 'Studio Works']);
  await expect(card(page, 'Third').getByText('active', { exact: true })).toBeVisible();

  const marks = await files.server().call<Array<{ t: string; d: number | null }>>('db_select', {
    sql: `SELECT 'book' AS t, deleted_at AS d FROM book WHERE id = $1
          UNION ALL SELECT 'account', deleted_at FROM account WHERE id = 'acc_home'`,
    params: [homeId],
  });
  expect(marks).toHaveLength(2);
  expect(marks[0]?.d).toBe(marks[1]?.d);
  expect(marks[0]?.d).not.toBeNull();
});

test('a click on the backdrop closes the delete dialog; deleting the last books leaves none active', async ({
  page,
}) => {
  await openBooks(page);
  await card(page, 'Third').getByRole('button', { name: 'Delete' }).click();
  await page.mouse.click(5, 5);
  await expect(page.getByRole('dialog')).toHaveCount(0);

  for (const name of ['Third', 'Studio Works']) {
    await card(page, name).getByRole('button', { name: 'Delete' }).click();
    await page.getByLabel(`Type ${name} to confirm`).fill(name);
    await page.getByRole('button', { name: 'Delete this book' }).click();
    await expect(card(page, name)).toHaveCount(0);
  }
  await expect(page.getByText('No books yet. Create your first one above.')).toBeVisible();
  await expect.poll(() => activeId(page)).toBeNull();
});
