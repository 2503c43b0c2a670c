// Screenshots of bank statements through the CSV wizard: a statement mapped on its own, the next
// one with its repeats ticked to skip beside the rows they repeat, the date-order question and the
// summary with its undo, written to SCREENSHOT_DIR (default test-results/screenshots).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { test } from '@playwright/test';
import { makeDataDir, openShell, removeDataDir, seed, setUpPortable, startServer } from '../harness';

const outDir = process.env.SCREENSHOT_DIR ?? 'test-results/screenshots';
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures');

test('statement import screenshots', async ({ page }) => {
  test.setTimeout(120_000);
  page.setDefaultTimeout(10_000);
  await page.setViewportSize({ width: 1280, height: 1500 });
  const dataDir = makeDataDir();
  const server = await startServer(dataDir);
  try {
    await setUpPortable(server);
    const { book, account, category } = seed(server);
    const bookId = await book('Household', 1);
    await account(bookId, 'acc_kestrel', 'Kestrel Savings', 'bank', 1);
    await account(bookId, 'acc_card', 'Lanternfly Card', 'credit_card', 2);
    await category(bookId, 'cat_food', 'Food', 'expense');
    await category(bookId, 'cat_salary', 'Salary', 'income');
    const shot = (name: string) => page.screenshot({ path: `${outDir}/statements-${name}.png` });
    const wizard = page.getByRole('dialog', { name: 'Import transactions from CSV' });
    const open = async (file: string) => {
      await openShell(page, server, '/settings/data', { activeBook: bookId });
      await page.getByRole('button', { name: 'Import CSV' }).click();
      await wizard.locator('input[type="file"]').setInputFiles(join(fixtures, file));
      await wizard.getByText(file, { exact: true }).waitFor();
    };

    await open('kestrel-savings-2026-04.csv');
    await wizard.getByLabel('Default account (fallback)').selectOption({ label: 'Kestrel Savings (bank)' });
    await wizard.getByText('Category rules (0)').click();
    await wizard.getByLabel('Description words').fill('SWIGGY');
    await wizard.getByLabel('Category', { exact: true }).selectOption({ label: 'Food' });
    await wizard.getByRole('button', { name: 'Add rule' }).click();
    await wizard.getByLabel('Remember this mapping as').fill('Kestrel savings');
    await shot('1-mapped');
    await wizard.getByText('3 · Preview').scrollIntoViewIfNeeded();
    await shot('2-preview');
    await wizard.getByRole('button', { name: /^Import \d+ rows$/ }).click();
    await page.locator('.data-summary').waitFor();
    await shot('3-summary');

    await open('kestrel-savings-2026-05.csv');
    await wizard.getByText('likely already in the book').first().waitFor();
    await shot('4-offered');
    await wizard.getByText('3 · Preview').scrollIntoViewIfNeeded();
    await shot('5-repeats');
    await wizard.getByLabel('Skip line 9').uncheck();
    await shot('6-repeat-unticked');
    await wizard.getByRole('button', { name: 'Cancel' }).click();

    await open('lanternfly-card-2026-03.csv');
    await shot('7-date-question');
  } finally {
    await server.stop();
    removeDataDir(dataDir);
  }
});
