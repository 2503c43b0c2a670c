import { expect, test, type Page } from '@playwright/test';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { book } = seed(files.server);

let activeBook: string | null = null;

async function openCategories(page: Page) {
  await openShell(page, files.server(), '/settings/categories', { activeBook });
  await expect(page.getByRole('heading', { name: 'Categories', exact: true })).toBeVisible();
}

const section = (page: Page, label: string) => page.getByRole('region', { name: label });
const card = (page: Page, name: string) =>
  page.getByRole('listitem').filter({ has: page.getByText(name, { exact: true }) });

async function create(
  page: Page,
  name: string,
  kind: string,
  opts: { colour?: string; parent?: string } = {},
) {
  await page.getByLabel('Name', { exact: true }).fill(name);
  await page.getByLabel('Kind').selectOption({ label: kind });
  if (opts.colour) await page.getByRole('button', { name: opts.colour, exact: true }).click();
  if (opts.parent) await page.getByLabel('Subcategory of (optional)').selectOption({ label: opts.parent });
  await page.getByRole('button', { name: 'Create' }).click();
  await expect(card(page, name)).toBeVisible();
}

test('without an active book the screen points to Books', async ({ page }) => {
  await openCategories(page);
  await expect(page.getByText('No active book picked. Pick or create one in Books first.')).toBeVisible();
});

test('categories sort by name per kind; one level of sub-categories with colours', async ({ page }) => {
  activeBook = await book('Household', 1_000);
  await openCategories(page);
  await expect(page.getByText('No categories in this book yet. Add your first one above.')).toBeVisible();
  await expect(page.getByLabel('Kind')).toHaveValue('expense');
  await expect(page.getByLabel('Subcategory of (optional)')).toHaveCount(0);
  const swatches = page.getByRole('group', { name: 'Category colour' }).getByRole('button');
  await expect(swatches).toHaveText(['', '', '', '', '', '', '']);
  await expect(swatches.evaluateAll((b) => b.map((e) => e.getAttribute('title')))).resolves.toEqual([
    'No colour',
    'Blue',
    'Amber',
    'Violet',
    'Teal',
    'Red',
    'Stone',
  ]);
  await expect(page.getByRole('button', { name: 'No colour' })).toHaveAttribute('aria-pressed', 'true');

  await create(page, 'beta', 'Expense', { colour: 'Teal' });
  await expect(page.getByRole('button', { name: 'No colour' })).toHaveAttribute('aria-pressed', 'true');
  await expect(page.getByLabel('Kind')).toHaveValue('expense');
  await create(page, 'Alpha', 'Expense');
  await create(page, 'gamma', 'Expense');
  await create(page, 'Salary', 'Income', { colour: 'Blue' });
  await expect(
    page.getByRole('heading', { level: 2 }).filter({ hasText: /^(Income|Expense|Investment)$/ }),
  ).toHaveText(['Income', 'Expense']);
  await expect(section(page, 'Expense').locator('.row-name')).toHaveText(['Alpha', 'beta', 'gamma']);

  // Only top-level categories of the chosen kind are offered; changing the kind clears the choice.
  await page.getByLabel('Kind').selectOption({ label: 'Expense' });
  const parent = page.getByLabel('Subcategory of (optional)');
  await expect(parent.locator('option')).toHaveText(['(none)', 'Alpha', 'beta', 'gamma']);
  await parent.selectOption({ label: 'beta' });
  await page.getByLabel('Kind').selectOption({ label: 'Income' });
  await expect(parent.locator('option')).toHaveText(['(none)', 'Salary']);
  await expect(parent).toHaveValue('');
  await page.getByLabel('Kind').selectOption({ label: 'Investment' });
  await expect(parent).toHaveCount(0);

  await create(page, 'Veg', 'Expense', { colour: 'Red', parent: 'beta' });
  await expect(card(page, 'Veg').getByText('under beta')).toBeVisible();
  await expect(card(page, 'Veg').locator('.colour-dot')).toHaveAttribute('style', /var\(--cat-fun\)/);
  await expect(parent.locator('option')).toHaveText(['(none)', 'Alpha', 'beta', 'gamma']);
  const stored = await files
    .server()
    .call<Array<{ color: string | null; parent: string | null }>>('db_select', {
      sql: "SELECT c.color AS color, p.name AS parent FROM category c LEFT JOIN category p ON p.id = c.parent_id WHERE c.name = 'Veg'",
      params: [],
    });
  expect(stored).toEqual([{ color: 'var(--cat-fun)', parent: 'beta' }]);
});

test('deleting a parent drops the "under" chip; rename keeps the old name on blanks', async ({ page }) => {
  await openCategories(page);
  await card(page, 'gamma').getByRole('button', { name: 'Rename' }).click();
  await page.getByRole('textbox', { name: 'Category name' }).fill(' ');
  await page.getByRole('textbox', { name: 'Category name' }).press('Enter');
  await expect(card(page, 'gamma')).toBeVisible();

  await card(page, 'beta').getByRole('button', { name: 'Delete' }).click();
  const dialog = page.getByRole('dialog', { name: 'Delete category' });
  await expect(dialog).toContainText(
    'This category vanishes from your lists. Transactions tagged with it stay, but lose their category.',
  );
  // A failed delete speaks inside the dialog, which stays open for another try.
  await page.route('**/ipc/db_execute', (route) => route.fulfill({ json: { error: 'database is locked' } }), {
    times: 1,
  });
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await expect(dialog.getByRole('alert')).toHaveText('The database is busy. Wait a moment and try again.');
  await expect(page.getByRole('alert')).toHaveCount(1);
  await expect(card(page, 'beta')).toBeVisible();
  await dialog.getByRole('button', { name: 'Delete' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(card(page, 'beta')).toHaveCount(0);
  await expect(card(page, 'Veg')).toBeVisible();
  await expect(card(page, 'Veg').getByText('under beta')).toHaveCount(0);
  // The orphan keeps its parent_id, so it is still no candidate parent.
  await expect(page.getByLabel('Subcategory of (optional)').locator('option')).toHaveText([
    '(none)',
    'Alpha',
    'gamma',
  ]);
});
