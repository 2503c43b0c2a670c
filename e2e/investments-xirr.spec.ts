// The annualised return on the Investments list and a holding's detail, on a book seeded for it.
import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, book, account } = seed(files.server);

let worked: string;

async function holding(id: string, name: string, value: number) {
  await sql(
    `INSERT INTO investment (id, book_id, name, kind, current_value_minor, value_updated_at, currency_code, created_at, updated_at)
     VALUES ($1, $2, $3, 'equity_mf', $4, NULL, 'INR', 1, 1)`,
    [id, worked, name, value],
  );
}

async function linked(id: string, investmentId: string, type: string, date: string, amount: number) {
  await sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, investment_id, created_at, updated_at)
     VALUES ($1, $2, $3, $4, 'INR', $5, 'acc_bank', $6, 1, 1)`,
    [id, worked, date, amount, type, investmentId],
  );
}

test.beforeAll(async () => {
  worked = await book('Worked', 1_000);
  await account(worked, 'acc_bank', 'Bank', 'bank', 1);
  // Its value is typed in by the first test, on 31 March 2025.
  await holding('inv_sip', 'Flexi Cap SIP', 0);
  await linked('txn_s1', 'inv_sip', 'investment_out', '2024-04-01', 1000000);
  await linked('txn_s2', 'inv_sip', 'investment_out', '2024-10-01', 1000000);
  // A deleted contribution of the same holding must not move its rate.
  await linked('txn_s_gone', 'inv_sip', 'investment_out', '2024-06-01', 5000000);
  await sql("UPDATE transaction_ SET deleted_at = 5 WHERE id = 'txn_s_gone'");
  // Contributions but no value: no rate, and it stays out of the portfolio's.
  await holding('inv_novalue', 'Unvalued Fund', 0);
  await linked('txn_n1', 'inv_novalue', 'investment_out', '2024-05-01', 300000);
  // A value but nothing put in.
  await holding('inv_gold', 'Gold Coins', 1500000);
});

const tile = (page: Page, name: string) => page.getByRole('group', { name, exact: true });
const row = (page: Page, name: string) =>
  page
    .getByRole('table', { name: 'Holdings' })
    .locator('tbody tr')
    .filter({ has: page.getByRole('link', { name, exact: true }) });
const xirrCell = (page: Page, name: string) => row(page, name).locator('td').nth(5);

async function openAt(page: Page, path: string, when: string) {
  await page.clock.setFixedTime(new Date(when));
  await openShell(page, files.server(), path, { activeBook: worked });
}

test('the worked example: the value typed on 31 March 2025 gives 13.5 % on the detail', async ({ page }) => {
  await openAt(page, '/investments/inv_sip', '2025-03-31T12:00:00');
  const rate = tile(page, 'XIRR');
  await expect(rate).toContainText('—');
  await expect(rate.locator('.inv-why-mark')).toHaveAccessibleDescription('No current value typed in yet');

  await tile(page, 'Current value').getByRole('button').click();
  const input = page.getByLabel('Current value in rupees');
  await input.fill('22000');
  await input.press('Enter');
  await expect(tile(page, 'Current value').getByRole('button')).toHaveText('₹22,000');

  await expect(tile(page, 'Gain').locator('.inv-tile-value')).toHaveText('+₹2,000');
  await expect(tile(page, 'Gain')).toContainText('+10.0 %');
  await expect(rate.locator('.inv-tile-value')).toHaveText('13.5 %');
  await expectAccessible(page, 'investment detail, with XIRR');
});

test('months later the rate still counts the value on the day it was typed', async ({ page }) => {
  await openAt(page, '/investments/inv_sip', '2025-09-30T12:00:00');
  await expect(tile(page, 'XIRR').locator('.inv-tile-value')).toHaveText('13.5 %');
});

test('the list: a rate per holding, "—" with its reason, the portfolio over the known ones', async ({
  page,
}) => {
  await openAt(page, '/investments', '2025-09-30T12:00:00');
  await expect(page.getByRole('columnheader', { name: 'XIRR' })).toBeVisible();
  await expect(row(page, 'Flexi Cap SIP').locator('td')).toHaveText([
    'Flexi Cap SIPEquity MF2 entries',
    '₹20,000',
    '₹22,000',
    '+₹2,000',
    '+10.0 %',
    '13.5 %',
    'Delete',
  ]);

  const why = async (name: string, reason: string) => {
    const mark = xirrCell(page, name).locator('.inv-why-mark');
    await expect(mark).toHaveText('—');
    await expect(mark).toHaveAccessibleDescription(reason);
    // The reason shows on keyboard focus as it does on hover.
    const tip = xirrCell(page, name).getByRole('tooltip');
    await expect(tip).toBeHidden();
    await mark.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    await expect(mark).toBeFocused();
    await expect(tip).toBeVisible();
    await expect(tip).toHaveText(reason);
  };
  await why('Unvalued Fund', 'No current value typed in yet');
  await why('Gold Coins', 'No contributions logged yet');

  // Only the SIP has both, so the portfolio's rate is its own.
  await expect(tile(page, 'Portfolio XIRR').locator('.inv-tile-value')).toHaveText('13.5 %');
  await expectAccessible(page, 'investments, with XIRR');
});

test("the engine's refusal is the cell's reason: every flow on one day", async ({ page }) => {
  await holding('inv_sameday', 'Same Day Fund', 100000);
  await linked('txn_d1', 'inv_sameday', 'investment_out', '2025-09-30', 100000);
  await sql("UPDATE investment SET value_updated_at = $1 WHERE id = 'inv_sameday'", [
    new Date('2025-09-30T09:00:00').getTime(),
  ]);
  await openAt(page, '/investments', '2025-09-30T12:00:00');
  await expect(xirrCell(page, 'Same Day Fund').locator('.inv-why-mark')).toHaveAccessibleDescription(
    'XIRR needs cash flows on at least two different days',
  );
  // Its flows join the portfolio's, but the same sum in and out on one day moves no rate.
  await expect(tile(page, 'Portfolio XIRR').locator('.inv-tile-value')).toHaveText('13.5 %');
});

test('money put in after the value was typed is in the value and the rate; a typed 0 is a value', async ({
  page,
}) => {
  // 10,000 more into the SIP on 1 June, after its 22,000 of 31 March.
  await linked('txn_s3', 'inv_sip', 'investment_out', '2025-06-01', 1000000);
  // Sold off: 10,000 in, 12,000 out a year later, and its value typed as 0 that day.
  await holding('inv_sold', 'Sold Fund', 0);
  await linked('txn_o1', 'inv_sold', 'investment_out', '2024-04-01', 1000000);
  await linked('txn_o2', 'inv_sold', 'investment_in', '2025-04-01', 1200000);
  await sql("UPDATE investment SET value_updated_at = $1 WHERE id = 'inv_sold'", [
    new Date('2025-04-01T18:00:00').getTime(),
  ]);

  await openAt(page, '/investments', '2025-09-30T12:00:00');
  await expect(row(page, 'Flexi Cap SIP').locator('td')).toHaveText([
    'Flexi Cap SIPEquity MF3 entries',
    '₹30,000',
    '₹32,000₹22,000 typed on 31 Mar + ₹10,000 put in since',
    '+₹2,000',
    '+6.7 %',
    // The value today stands on 1 June: the rate was −60.3 % with 22,000 as the last flow.
    '10.9 %',
    'Delete',
  ]);
  await expect(xirrCell(page, 'Sold Fund')).toHaveText('20.0 %');
  await expect(tile(page, 'Current value')).toContainText('₹48,000');

  await page.getByRole('link', { name: 'Flexi Cap SIP', exact: true }).click();
  await expect(tile(page, 'Current value').getByRole('button')).toHaveText('₹32,000');
  await expect(tile(page, 'Current value')).toContainText('₹22,000 typed on 31 Mar + ₹10,000 put in since');
  await expect(tile(page, 'XIRR').locator('.inv-tile-value')).toHaveText('10.9 %');
  await expectAccessible(page, 'investment detail, value with money put in since');
});
