// Screenshots of every add form and edit dialog of the screens, each cropped to the form, written
// to SCREENSHOT_DIR (default test-results/screenshots/forms): taken before and after a change to
// the forms, equal files show the change left them as they were.
import { test, type Locator, type Page } from '@playwright/test';
import { createBookRow, makeDataDir, removeDataDir, seed, setUpPortable, startServer } from '../harness';

const outDir = process.env.SCREENSHOT_DIR ?? 'test-results/screenshots/forms';

test('form screenshots', async ({ browser }) => {
  test.setTimeout(120_000);
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    await setUpPortable(server);
    const { sql, account, category, transaction } = seed(server);
    const bookId = await createBookRow(server, 'Household', 1_000);
    await createBookRow(server, 'Side business', 2_000);
    await account(bookId, 'acc_hdfc', 'HDFC Salary', 'bank', 1);
    await account(bookId, 'acc_card', 'Visa card', 'credit_card', 2);
    await category(bookId, 'cat_food', 'Food', 'expense', '#c0392b');
    await category(bookId, 'cat_salary', 'Salary', 'income');
    await transaction(bookId, {
      id: 'txn_1',
      date: `${new Date().toISOString().slice(0, 8)}05`,
      amount: 1_250_00,
      type: 'expense',
      account: 'acc_hdfc',
      category: 'cat_food',
      notes: 'Groceries',
      tags: 'home',
      createdAt: 1,
    });
    await sql(
      `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                         emi_minor, revolving, currency_code, status, created_at, updated_at)
       VALUES ('loan_home', $1, 'acc_hdfc', 'Home loan', 'mortgage', 480000000, 8.5, 240, '2023-04-05', 4165600, 0, 'INR', 'active', 1, 1)`,
      [bookId],
    );
    await sql(
      `INSERT INTO recurrence (id, book_id, frequency, interval, day_of_month, weekday_mask, start_date, end_date, rrule,
         template_account_id, template_category_id, template_amount_minor, template_type, template_transfer_account_id,
         template_notes, created_at, updated_at)
       VALUES ('rec_rent', $1, 'monthly', 1, 5, 0, '2025-01-05', NULL, 'RRULE:FREQ=MONTHLY', 'acc_hdfc', 'cat_food',
         2500000, 'expense', NULL, 'Rent', 1, 1)`,
      [bookId],
    );
    await sql(
      `INSERT INTO investment (id, book_id, name, kind, current_value_minor, value_updated_at, currency_code, created_at, updated_at)
       VALUES ('inv_nifty', $1, 'Nifty 50', 'index', 12000000, NULL, 'INR', 1, 1)`,
      [bookId],
    );

    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.addInitScript(
      (id) =>
        localStorage.setItem(
          'varnel.activeBook',
          JSON.stringify({ state: { activeBookId: id }, version: 1 }),
        ),
      bookId,
    );
    const open = async (path: string) => {
      await page.goto(server.url.replace('/#', `${path}#`));
      await page.locator('form').first().waitFor();
    };
    const shot = (name: string, what: Locator) => what.screenshot({ path: `${outDir}/${name}.png` });
    const dialog = (p: Page) => p.getByRole('dialog');
    const closeDialog = async () => {
      await page.keyboard.press('Escape');
      await dialog(page).waitFor({ state: 'detached' });
    };

    await open('/settings/books');
    await shot('books-add', page.locator('.add-card'));
    await page.getByRole('button', { name: 'Delete' }).first().click();
    await shot('books-delete', dialog(page));
    await closeDialog();

    await open('/settings/accounts');
    await shot('accounts-add', page.locator('.add-card'));
    await open('/settings/categories');
    await shot('categories-add', page.locator('.add-card'));

    await page.goto(server.url.replace('/#', '/transactions#'));
    await page.getByRole('button', { name: /\+ Add transaction/ }).click();
    await shot('transactions-add', dialog(page));
    await dialog(page)
      .getByRole('button', { name: /Transfer/ })
      .click();
    await shot('transactions-add-transfer', dialog(page));
    await closeDialog();
    await page.goto(server.url.replace('/#', '/transactions#'));
    await shot('transactions-filters', page.getByRole('toolbar', { name: 'Filters' }));
    await page.locator('.txn-row').first().click();
    await shot('transactions-edit', dialog(page));
    await closeDialog();

    await open('/loans');
    await shot('loans-add', page.locator('.add-card'));
    await page.getByRole('button', { name: 'Mark EMI paid' }).click();
    await shot('loans-mark-paid', dialog(page));
    await closeDialog();
    await page.getByRole('checkbox', { name: 'Revolving (credit card)' }).check();
    await shot('loans-add-revolving', page.locator('.add-card'));
    await page.goto(server.url.replace('/#', '/loans/loan_home#'));
    await page.locator('.simulator-card').waitFor();
    await shot('loans-simulator', page.locator('.simulator-card'));
    await page.getByRole('button', { name: 'Edit loan' }).click();
    await shot('loans-edit', dialog(page));
    await page.getByRole('checkbox', { name: 'Revolving (credit card)' }).check();
    await shot('loans-edit-revolving', dialog(page));
    await closeDialog();

    await open('/recurring');
    await shot('recurring-add', page.locator('.recurring-add'));
    await page.getByLabel('Type').first().selectOption('transfer');
    await shot('recurring-add-transfer', page.locator('.recurring-add'));
    await page.getByRole('button', { name: 'Edit template' }).first().click();
    await shot('recurring-template', dialog(page));
    await closeDialog();

    await open('/lending');
    await shot('lending-add', page.locator('.add-card'));

    await page.goto(server.url.replace('/#', '/investments/inv_nifty#'));
    await page.getByRole('heading', { name: 'Log a contribution' }).waitFor();
    await shot('investments-contribution', page.locator('.add-card'));
    await page.close();
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
});
