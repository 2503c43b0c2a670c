import { expect, test } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { serverPerFile } from './harness';

// One portable folder from first start to a restart that must ask again.
test.describe.configure({ mode: 'serial' });

const files = serverPerFile();

const PASSPHRASE = 'blue-teapot-42';

test('first start asks for a new passphrase and refuses weak or mismatched ones', async ({ page }) => {
  await page.goto(files.server().url);
  await expect(page.getByRole('heading', { name: 'Set a master passphrase' })).toBeVisible();
  await expect(page.getByText('Varnel · Portable')).toBeVisible();
  // The token has left the visible address.
  expect(page.url()).not.toContain('token=');

  const pass = page.getByLabel('Master passphrase', { exact: true });
  const confirm = page.getByLabel('Confirm passphrase');
  const submit = page.getByRole('button', { name: 'Create and open' });
  await expect(pass).toBeFocused();
  await expect(submit).toBeDisabled();
  await expect(page.getByLabel('Remember on this computer')).toBeChecked();
  await expectAccessible(page, 'lock screen, setting a passphrase');

  await pass.fill('123456789');
  await confirm.fill('123456789');
  await submit.click();
  await expect(page.getByRole('alert')).toHaveText('Use at least 10 characters.');

  await pass.fill(PASSPHRASE);
  await confirm.fill(`${PASSPHRASE}x`);
  await submit.click();
  await expect(page.getByRole('alert')).toHaveText('The two passphrases do not match.');
  await expectAccessible(page, 'lock screen, with an error');
  // What was typed stays.
  await expect(pass).toHaveValue(PASSPHRASE);

  await confirm.fill(PASSPHRASE);
  await page.getByLabel('Remember on this computer').uncheck();
  await submit.click();
  await expect(page.getByRole('navigation', { name: 'Main' })).toBeVisible();
  await expect(page).toHaveURL(/\/overview$/);
  await expect(page.getByText('No books')).toBeVisible();
});

test('after a restart without "Remember" it asks again and refuses a wrong passphrase', async ({ page }) => {
  const server = await files.restart();
  expect(await server.call('db_status')).toEqual({
    mode: 'portable',
    locked: true,
    needsSetup: false,
    remembered: false,
  });

  await page.goto(server.url);
  await expect(page.getByRole('heading', { name: 'Unlock Varnel' })).toBeVisible();
  await expect(
    page.getByText('Enter the master passphrase for this portable Varnel to open your data.'),
  ).toBeVisible();
  await expectAccessible(page, 'lock screen, unlocking');
  const pass = page.getByLabel('Master passphrase', { exact: true });
  await pass.fill('not-the-passphrase');
  await page.getByRole('button', { name: 'Unlock' }).click();
  await expect(page.getByRole('alert')).toHaveText('Wrong passphrase. Could not unlock this data.');
  await expect(page.getByRole('button', { name: 'Unlock' })).toBeEnabled();
  await expectAccessible(page, 'lock screen, wrong passphrase');

  await pass.fill(PASSPHRASE);
  await page.getByRole('button', { name: 'Unlock' }).click();
  await expect(page.getByRole('navigation', { name: 'Main' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Unlock Varnel' })).toHaveCount(0);
});
