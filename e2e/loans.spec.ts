import { expect, test, type Page } from '@playwright/test';
import { expectAccessible } from './accessibility';
import { openShell, seed, serverPerFile } from './harness';

test.describe.configure({ mode: 'serial' });

const files = serverPerFile({ unlocked: true });
const { sql, select, book, account } = seed(files.server);

let main: string;
let other: string;
let busy: string;

const MONTHS = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];
const pad = (n: number) => String(n).padStart(2, '0');
const now = new Date();
const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
const monthLabel = `${MONTHS[now.getMonth()]} ${now.getFullYear()}`;

interface SeedLoan {
  id: string;
  name: string;
  account: string;
  principal: number;
  apr: number;
  tenure: number;
  emi: number;
  start?: string;
  kind?: string;
  revolving?: number;
  status?: string;
}

const loan = (bookId: string, l: SeedLoan) =>
  sql(
    `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date,
                       emi_minor, revolving, currency_code, status, created_at, updated_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, 'INR', $12, 1, 1)`,
    [
      l.id,
      bookId,
      l.account,
      l.name,
      l.kind ?? 'personal',
      l.principal,
      l.apr,
      l.tenure,
      l.start ?? '2024-01-31',
      l.emi,
      l.revolving ?? 0,
      l.status ?? 'active',
    ],
  );

/** `count` EMI payments of a loan, dated in 2024. */
const payments = (bookId: string, loanId: string, account: string, count: number) =>
  sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $1 - 1)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, loan_id, created_at, updated_at)
     SELECT printf('txn_%s_%03d', $2, i), $3, printf('2024-%02d-28', 1 + i % 12), 100, 'INR', 'expense', $4, $5, i, i FROM n`,
    [count, loanId, bookId, account, loanId],
  );

test.beforeAll(async () => {
  main = await book('Main', 1_000);
  await account(main, 'acc_sav', 'Savings', 'bank', 1);
  await account(main, 'acc_card', 'Card', 'card', 2);
  await account(main, 'acc_old', 'Old', 'bank', 3, { archived: 1 });

  other = await book('Other', 2_000);
  await account(other, 'acc_o', 'Salary', 'bank', 1);
  await account(other, 'acc_gone', 'Gone', 'bank', 2);
  await loan(other, {
    id: 'loan_over',
    name: 'Overpaid',
    account: 'acc_o',
    principal: 1000000,
    apr: 12,
    tenure: 12,
    emi: 88849,
  });
  await payments(other, 'loan_over', 'acc_o', 14);
  await loan(other, {
    id: 'loan_small',
    name: 'Too small',
    account: 'acc_o',
    principal: 1000000,
    apr: 12,
    tenure: 12,
    emi: 5000,
  });
  await loan(other, {
    id: 'loan_gone',
    name: 'Orphan',
    account: 'acc_gone',
    principal: 500000,
    apr: 0,
    tenure: 5,
    emi: 100000,
  });
  await sql("UPDATE account SET deleted_at = 5 WHERE id = 'acc_gone'");
  await loan(other, {
    id: 'loan_closed',
    name: 'alpha closed',
    account: 'acc_o',
    principal: 100,
    apr: 0,
    tenure: 1,
    emi: 100,
    status: 'closed',
  });
  await loan(other, {
    id: 'loan_bad',
    name: 'Zed defaulted',
    account: 'acc_o',
    principal: 100,
    apr: 0,
    tenure: 1,
    emi: 100,
    status: 'defaulted',
  });
  await loan(other, {
    id: 'loan_odd',
    name: 'Beta odd kind',
    account: 'acc_o',
    principal: 100,
    apr: 0,
    tenure: 1,
    emi: 100,
    kind: 'boat',
  });

  // One payment among the newest 1,000 expense rows and one older than all of them; newer
  // income rows do not push it out.
  busy = await book('Busy', 3_000);
  await account(busy, 'acc_busy', 'Current', 'bank', 1);
  await loan(busy, {
    id: 'loan_busy',
    name: 'Busy loan',
    account: 'acc_busy',
    principal: 1000000,
    apr: 12,
    tenure: 12,
    emi: 88849,
  });
  await sql(
    `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1049)
     INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, account_id, loan_id, created_at, updated_at)
     SELECT printf('txn_busy_%04d', i), $1,
            CASE WHEN i = 0 THEN '2019-01-01' WHEN i >= 1000 THEN '2026-01-01' ELSE date('2020-01-01', '+' || i || ' days') END,
            100, 'INR', CASE WHEN i >= 1001 THEN 'income' ELSE 'expense' END, 'acc_busy',
            CASE WHEN i IN (0, 500) THEN 'loan_busy' END, i, i FROM n`,
    [busy],
  );
});

const list = (page: Page) => page.getByRole('list', { name: 'Loans' }).getByRole('listitem');
const card = (page: Page, name: string) => list(page).filter({ has: page.getByText(name, { exact: true }) });
const alert = (page: Page) => page.getByRole('alert');

async function openLoans(page: Page, activeBook: string | null) {
  await openShell(page, files.server(), '/loans', { activeBook });
  await expect(page.getByRole('heading', { name: 'Loans', exact: true })).toBeVisible();
}

async function fillLoan(
  page: Page,
  fields: {
    name: string;
    kind?: string;
    principal: string;
    apr?: string;
    tenure?: string;
    emi?: string;
    start?: string;
  },
) {
  await page.getByPlaceholder('e.g. Home loan').fill(fields.name);
  if (fields.kind) await page.getByLabel('Kind').selectOption({ label: fields.kind });
  await page.getByLabel('Principal').fill(fields.principal);
  await page.getByLabel('APR %').fill(fields.apr ?? '');
  if (fields.tenure !== undefined) await page.getByLabel('Tenure mo').fill(fields.tenure);
  if (fields.emi !== undefined) await page.getByLabel('EMI / payment').fill(fields.emi);
  if (fields.start) await page.getByLabel('Start date').fill(fields.start);
}

test('without an active book the list points to Books', async ({ page }) => {
  await openLoans(page, null);
  await expect(page.getByText('No active book picked. Pick or create one in Books first.')).toBeVisible();
  await expectAccessible(page, 'loans, no book');
});

test('create a fixed loan and a credit card, with every check on the way', async ({ page }) => {
  await openLoans(page, main);
  await expect(page.getByText('No loans in this book yet. Add your first one above.')).toBeVisible();
  await expectAccessible(page, 'loans, empty');
  // The first live account stands in for the EMI account.
  await expect(page.getByLabel('EMI account')).toHaveValue('acc_card');
  await expect(page.getByLabel('EMI account').locator('option')).toHaveText([
    'Pick account…',
    'Card (card)',
    'Savings (bank)',
  ]);

  const create = page.getByRole('button', { name: 'Create loan' });
  await expect(create).toBeDisabled();
  await page.getByPlaceholder('e.g. Home loan').fill('Home');
  await page.getByLabel('EMI account').selectOption('');
  await expect(create).toBeDisabled();
  await page.getByLabel('EMI account').selectOption('acc_sav');

  // Fields drop what they cannot hold while typing.
  await page.getByLabel('Principal').pressSequentially('1a0,000x');
  await expect(page.getByLabel('Principal')).toHaveValue('10,000');
  await page.getByLabel('APR %').pressSequentially('1.2.x');
  await expect(page.getByLabel('APR %')).toHaveValue('1.2');
  await page.getByLabel('Tenure mo').pressSequentially('1.2');
  await expect(page.getByLabel('Tenure mo')).toHaveValue('12');

  const checks: Array<[Parameters<typeof fillLoan>[1], string]> = [
    [{ name: 'Home', principal: '1.2.3', tenure: '12', emi: '888.49' }, 'Couldn\'t parse "1.2.3"'],
    [
      { name: 'Home', principal: '10000', apr: '.', tenure: '12', emi: '888.49' },
      'APR must be a non-negative number; got ".".',
    ],
    [
      { name: 'Home', principal: '10000', tenure: '', emi: '888.49' },
      'Tenure (months) must be a positive integer; got "".',
    ],
    [{ name: 'Home', principal: '0', tenure: '12', emi: '888.49' }, 'Principal must be greater than zero.'],
    [
      { name: 'Home', principal: '10000', tenure: '12', emi: '' },
      'EMI must be greater than zero for non-revolving loans.',
    ],
    [
      { name: 'Home', principal: '10000', apr: '12', tenure: '12', emi: '100' },
      "The EMI must be at least ₹100.01 to repay this loan, as a smaller one does not cover the first month's interest.",
    ],
  ];
  for (const [fields, message] of checks) {
    await fillLoan(page, fields);
    await create.click();
    await expect(alert(page)).toHaveText(message);
  }
  await expect(list(page)).toHaveCount(0);

  await fillLoan(page, {
    name: ' Home ',
    principal: '₹10,000',
    apr: '12',
    tenure: '12',
    emi: '888.49',
    start: '2024-01-31',
  });
  await create.click();
  await expect(card(page, 'Home')).toBeVisible();
  await expect(alert(page)).toHaveCount(0);
  for (const field of ['e.g. Home loan'] as const) await expect(page.getByPlaceholder(field)).toHaveValue('');
  await expect(page.getByLabel('Principal')).toHaveValue('');
  await expect(page.getByLabel('EMI / payment')).toHaveValue('');
  await expect(page.getByLabel('EMI account')).toHaveValue('acc_sav');
  await expect(page.getByLabel('Start date')).toHaveValue('2024-01-31');

  // A credit card turns revolving on and hides tenure and EMI; APR left empty is 0 %.
  await page.getByLabel('Kind').selectOption({ label: 'Credit card' });
  await expect(page.getByLabel('Revolving (credit card)')).toBeChecked();
  await expect(page.getByLabel('Tenure mo')).toHaveCount(0);
  await expect(page.getByLabel('EMI / payment')).toHaveCount(0);
  await page.getByPlaceholder('e.g. Home loan').fill('Visa');
  await page.getByLabel('Principal').fill('45,000.5');
  await create.click();
  await expect(card(page, 'Visa')).toBeVisible();
  await page.getByLabel('Kind').selectOption({ label: 'Auto' });
  await expect(page.getByLabel('Revolving (credit card)')).not.toBeChecked();

  const rows = await select<Record<string, unknown>>(
    `SELECT name, kind, account_id AS a, principal_minor AS p, interest_apr AS apr, tenure_months AS t, start_date AS s,
            emi_minor AS e, revolving AS r, currency_code AS c, status, created_at = updated_at AS stamped, deleted_at AS d
       FROM loan WHERE book_id = $1 ORDER BY created_at`,
    [main],
  );
  expect(rows).toEqual([
    {
      name: 'Home',
      kind: 'mortgage',
      a: 'acc_sav',
      p: 1000000,
      apr: 12,
      t: 12,
      s: '2024-01-31',
      e: 88849,
      r: 0,
      c: 'INR',
      status: 'active',
      stamped: 1,
      d: null,
    },
    {
      name: 'Visa',
      kind: 'credit_card',
      a: 'acc_sav',
      p: 4500050,
      apr: 0,
      t: 0,
      s: '2024-01-31',
      e: 0,
      r: 1,
      c: 'INR',
      status: 'active',
      stamped: 1,
      d: null,
    },
  ]);

  const home = card(page, 'Home');
  await expect(home.getByTestId('kind')).toHaveText('Mortgage');
  await expect(home.locator('.loan-stats')).toHaveText(
    'Principal₹10,000EMI₹888APR12.00 %Tenure12 moAccountSavings',
  );
  const visa = card(page, 'Visa');
  await expect(visa.getByText('revolving', { exact: true })).toBeVisible();
  await expect(visa.locator('.loan-stats')).toHaveText('Principal₹45,001EMI—APR0.00 %Tenure—AccountSavings');
  await expect(visa.getByRole('button', { name: 'Mark EMI paid' })).toHaveCount(0);
  await expectAccessible(page, 'loans, with data');
});

test('marking the EMI paid twice in a month warns the second time', async ({ page }) => {
  await openLoans(page, main);
  const opener = card(page, 'Home').getByRole('button', { name: 'Mark EMI paid' });
  await opener.click();
  const dialog = page.getByRole('dialog', { name: 'Mark EMI as paid' });
  await expect(dialog).toContainText(`Record this month’s EMI for Home as paid for ${monthLabel}.`);
  await expect(dialog).toContainText('₹888');
  await expect(dialog.getByText('An EMI for this loan is already logged this month.')).toHaveCount(0);
  await expect(dialog.getByLabel('Debit from account')).toBeFocused();
  await expect(dialog.getByLabel('Debit from account')).toHaveValue('acc_sav');
  await expectAccessible(page, 'mark EMI paid dialog');
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  await expect(opener).toBeFocused();

  await opener.click();
  await dialog.getByLabel('Debit from account').selectOption('acc_card');
  await dialog.getByRole('button', { name: 'Confirm paid' }).click();
  await expect(dialog).toHaveCount(0);

  await opener.click();
  await expect(
    dialog.getByText('An EMI for this loan is already logged this month. Confirming adds another.'),
  ).toBeVisible();
  await dialog.getByRole('button', { name: 'Confirm paid' }).click();
  await expect(dialog).toHaveCount(0);

  const paid = await select<Record<string, unknown>>(
    `SELECT date, amount_minor AS a, type, account_id AS acc, loan_id AS l, notes, category_id AS cat
       FROM transaction_ WHERE book_id = $1 ORDER BY created_at`,
    [main],
  );
  const loanId = (await select<{ id: string }>("SELECT id FROM loan WHERE name = 'Home'"))[0]?.id;
  const row = { date: today, a: 88849, type: 'expense', l: loanId, notes: `EMI ${monthLabel}`, cat: null };
  expect(paid).toEqual([
    { ...row, acc: 'acc_card' },
    { ...row, acc: 'acc_sav' },
  ]);
});

test('the detail shows progress, pages the schedule and simulates both strategies', async ({ page }) => {
  await openLoans(page, main);
  await card(page, 'Home').getByRole('link', { name: 'Open Home loan detail' }).click();
  await expect(page).toHaveURL(/\/loans\/loan_/);
  await expect(page.getByRole('heading', { name: 'Home', exact: true })).toBeVisible();
  await expect(page.getByText('Mortgage · Fixed tenure')).toBeVisible();
  await expect(page.locator('.loan-facts')).toHaveText(
    'Principal₹10,000EMI₹888APR12.00 %Tenure12 moStarted31 Jan 24AccountSavings',
  );
  // Two payments: 788.49 + 796.37 of the 10,000 principal is 15.85 %.
  await expect(page.getByTestId('percent')).toHaveText('16%');
  await expect(page.locator('.progress-rows')).toHaveText(
    'Paid so far₹1,585Outstanding₹8,415Interest paid₹192Interest remaining₹470Payments recorded2 / 12',
  );
  await expect(page.locator('.chart-line-paid')).toHaveCount(1);
  await expect(page.locator('.chart-marker')).toHaveCount(1);
  await expect(page.getByRole('heading', { name: 'Schedule · period 1–12 of 12' })).toBeVisible();
  await expect(page.getByRole('navigation', { name: 'Schedule pages' })).toHaveCount(0);
  const body = page.locator('.schedule-table tbody tr');
  await expect(body).toHaveCount(12);
  await expect(body.nth(0)).toHaveText('129 Feb 24₹788₹100₹9,212paid');
  await expect(body.nth(2)).toHaveText('330 Apr 24₹804₹84₹7,611upcoming');
  await expect(body.nth(11)).toHaveText('1231 Jan 25₹880₹9₹0final');
  await expectAccessible(page, 'loan detail, fixed');

  const sim = page.locator('.simulator-card');
  await expect(sim.getByLabel('Apply at period')).toHaveValue('3');
  await expect(sim.getByRole('button', { name: 'Simulate' })).toBeDisabled();
  for (const [extra, period, message] of [
    ['₹ ', '3', 'Enter an extra-payment amount.'],
    ['0', '3', 'Extra payment must be a positive number; got "0".'],
    ['3000', '13', 'Period must be a whole number from 1 to 12.'],
    ['9000', '3', 'extra payment 900000 paise exceeds remaining balance 761080 paise at period 3'],
  ]) {
    await sim.getByLabel('Extra payment').fill(extra!);
    await sim.getByLabel('Apply at period').fill(period!);
    await sim.getByRole('button', { name: 'Simulate' }).click();
    await expect(sim.getByRole('alert')).toHaveText(message!);
  }

  await sim.getByLabel('Extra payment').fill('3,000');
  await sim.getByLabel('Apply at period').fill('3');
  await sim.getByRole('button', { name: 'Simulate' }).click();
  await expect(sim.getByRole('alert')).toHaveCount(0);
  await expect(sim.getByTestId('sim-tenure')).toHaveText('12 mo → 9 mo (3 saved)');
  await expect(sim.getByTestId('sim-payoff')).toHaveText('2025-01-31 → 2024-10-31');
  await expect(sim.getByTestId('sim-emi')).toHaveCount(0);
  await expect(sim.getByTestId('sim-saved')).toHaveText('₹237');

  await sim.getByLabel('Strategy').selectOption({ label: 'Reduce EMI' });
  await sim.getByRole('button', { name: 'Simulate' }).click();
  await expect(sim.getByTestId('sim-tenure')).toHaveText('12 mo → 12 mo');
  await expect(sim.getByTestId('sim-payoff')).toHaveText('2025-01-31 → 2025-01-30');
  await expect(sim.getByTestId('sim-emi')).toHaveText('₹888 → ₹538');
  await expect(sim.getByTestId('sim-saved')).toHaveText('₹152');
  await expectAccessible(page, 'loan detail, simulated');
});

// The overview's loan rows draw their own progress fill: its rule must not reach the detail's bar.
test('after the overview, a loan detail keeps its progress fill inside the bar', async ({ page }) => {
  await openShell(page, files.server(), '/overview', { activeBook: main });
  await expect(page.locator('.overview-tile').first()).toBeVisible();
  await page
    .getByRole('navigation', { name: 'Main' })
    .getByRole('link', { name: 'Loans', exact: true })
    .click();
  await card(page, 'Home').getByRole('link', { name: 'Open Home loan detail' }).click();
  await expect(page.getByTestId('percent')).toHaveText('16%');
  const bar = await page.locator('.progress-bar').boundingBox();
  const fill = await page.locator('.progress-bar .progress-fill').boundingBox();
  expect(bar && fill).toBeTruthy();
  expect(fill!.y).toBeGreaterThanOrEqual(bar!.y);
  expect(fill!.y + fill!.height).toBeLessThanOrEqual(bar!.y + bar!.height);
  expect(fill!.width).toBeCloseTo(bar!.width * 0.16, 0);
  // Nothing lies over the way back.
  await page.getByRole('link', { name: '← Loans' }).click();
  await expect(page.getByRole('heading', { name: 'Loans', exact: true })).toBeVisible();
});

test('editing the loan recomputes the schedule, and the pager walks it', async ({ page }) => {
  const loanId = (await select<{ id: string }>("SELECT id FROM loan WHERE name = 'Home'"))[0]?.id ?? '';
  await openShell(page, files.server(), `/loans/${loanId}`, { activeBook: main });
  const opener = page.getByRole('button', { name: 'Edit loan' });
  await opener.click();
  const dialog = page.getByRole('dialog', { name: 'Edit loan' });
  await expect(dialog.getByLabel('Name')).toBeFocused();
  await expect(dialog.getByLabel('Principal')).toHaveValue('10000');
  await expect(dialog.getByLabel('APR %')).toHaveValue('12.00');
  await expect(dialog.getByLabel('EMI / payment')).toHaveValue('888.49');
  await expect(dialog.getByLabel('EMI account').locator('option')).toHaveText([
    'Card (card)',
    'Savings (bank)',
  ]);
  await expectAccessible(page, 'edit loan dialog');

  for (const [label, value, message] of [
    ['Name', ' ', 'Name cannot be empty.'],
    ['Principal', '0', 'Principal must be greater than zero.'],
    ['EMI / payment', '', 'EMI must be greater than zero for fixed-tenure loans.'],
    [
      'EMI / payment',
      '100',
      "The EMI must be at least ₹100.01 to repay this loan, as a smaller one does not cover the first month's interest.",
    ],
    ['Tenure (months)', '', 'Tenure must be a positive integer; got "".'],
    ['APR %', '.', 'APR must be a non-negative number; got ".".'],
  ]) {
    await dialog.getByLabel(label!).fill(value!);
    await dialog.getByRole('button', { name: 'Save changes' }).click();
    await expect(dialog.getByRole('alert')).toHaveText(message!);
    await dialog.getByRole('button', { name: 'Close' }).click();
    await opener.click();
  }

  await dialog.getByLabel('Name').fill('Home, longer');
  await dialog.getByLabel('Tenure (months)').fill('24');
  await dialog.getByLabel('EMI / payment').fill('470.74');
  await dialog.getByLabel('Status').selectOption({ label: 'Closed' });
  await dialog.getByRole('button', { name: 'Save changes' }).click();
  await expect(dialog).toHaveCount(0);
  await expect(opener).toBeFocused();
  await expect(page.getByRole('heading', { name: 'Home, longer' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Schedule · period 1–12 of 24' })).toBeVisible();
  await expect(page.getByTestId('payments')).toHaveText('2 / 24');
  const pager = page.getByRole('navigation', { name: 'Schedule pages' });
  await expect(pager.getByText('page 1 of 2')).toBeVisible();
  await expect(pager.getByRole('button', { name: '← Prev' })).toBeDisabled();
  await pager.getByRole('button', { name: 'Next →' }).click();
  await expect(page.getByRole('heading', { name: 'Schedule · period 13–24 of 24' })).toBeVisible();
  await expect(pager.getByRole('button', { name: 'Next →' })).toBeDisabled();
  await expect(page.locator('.schedule-table tbody tr').last()).toContainText('final');

  const [stored] = await select<Record<string, unknown>>(
    'SELECT name, tenure_months AS t, emi_minor AS e, status, principal_minor AS p, interest_apr AS apr FROM loan WHERE id = $1',
    [loanId],
  );
  expect(stored).toEqual({ name: 'Home, longer', t: 24, e: 47074, status: 'closed', p: 1000000, apr: 12 });

  // Closed loans sort after active ones and offer no EMI button.
  await page.getByRole('link', { name: '← Loans' }).click();
  await expect(list(page).locator('.row-name')).toHaveText(['Visa', 'Home, longer']);
  await expect(card(page, 'Home, longer').getByText('closed', { exact: true })).toBeVisible();
  await expect(card(page, 'Home, longer').getByRole('button', { name: 'Mark EMI paid' })).toHaveCount(0);
});

test('a revolving loan shows its statement balance only', async ({ page }) => {
  await openLoans(page, main);
  await card(page, 'Visa').getByRole('link', { name: 'Open Visa loan detail' }).press(' ');
  await expect(page.getByText('Credit card · Revolving')).toBeVisible();
  await expect(page.getByText('Statement balance')).toBeVisible();
  await expect(page.locator('.statement-value')).toHaveText('₹45,000.50');
  await expect(page.getByText("Revolving credit doesn't have a fixed amortisation.")).toBeVisible();
  await expect(page.locator('.loan-facts')).toContainText('Tenurerevolving');
  await expect(page.locator('.balance-chart')).toHaveCount(0);
  await expect(page.locator('.schedule-table')).toHaveCount(0);
  await expect(page.getByText('Prepayment simulator')).toHaveCount(0);
  await expectAccessible(page, 'loan detail, revolving');
});

test('rename with Enter, cancel with Escape, delete through the confirmation', async ({ page }) => {
  await openLoans(page, main);
  await card(page, 'Visa').getByRole('button', { name: 'Rename' }).click();
  const field = page.getByRole('textbox', { name: 'Loan name' });
  await expect(field).toBeFocused();
  await expect(card(page, 'Visa').getByRole('link')).toHaveCount(0);
  await field.fill('Gold card');
  await field.press('Escape');
  await expect(card(page, 'Visa')).toBeVisible();
  await card(page, 'Visa').getByRole('button', { name: 'Rename' }).click();
  await field.fill('  Gold card ');
  await field.press('Enter');
  await expect(card(page, 'Gold card')).toBeVisible();
  await expect(page).toHaveURL(/\/loans$/);

  const asked: string[] = [];
  page.once('dialog', (box) => {
    asked.push(box.message());
    void box.dismiss();
  });
  await card(page, 'Gold card').getByRole('button', { name: 'Delete' }).click();
  await expect
    .poll(() => asked)
    .toEqual([
      'Soft-delete this loan? Linked EMI transactions stay in the DB; the loan vanishes from lists.',
    ]);
  await expect(card(page, 'Gold card')).toBeVisible();
  page.once('dialog', (box) => void box.accept());
  await card(page, 'Gold card').getByRole('button', { name: 'Delete' }).click();
  await expect(card(page, 'Gold card')).toHaveCount(0);
  const [gone] = await select<{ d: number | null }>(
    "SELECT deleted_at AS d FROM loan WHERE name = 'Gold card'",
  );
  expect(gone?.d).toEqual(expect.any(Number));
});

test('odd rows: statuses, unknown kind, a deleted account, overpaid, old and too-small EMIs, unknown ids', async ({
  page,
}) => {
  await openLoans(page, other);
  await expect(list(page).locator('.row-name')).toHaveText([
    'Beta odd kind',
    'Orphan',
    'Overpaid',
    'Too small',
    'alpha closed',
    'Zed defaulted',
  ]);
  await expect(card(page, 'alpha closed').locator('.chip-positive')).toHaveText('closed');
  await expect(card(page, 'Zed defaulted').locator('.chip-negative')).toHaveText('defaulted');
  await expect(card(page, 'Beta odd kind').getByTestId('kind')).toHaveText('');
  await expect(card(page, 'Orphan').locator('.loan-stats')).toContainText('Account—');
  await expectAccessible(page, 'loans, every status');

  await card(page, 'Overpaid').getByRole('link').press('Enter');
  await expect(page.getByTestId('payments')).toHaveText('14 / 12');
  await expect(page.getByTestId('percent')).toHaveText('100%');
  await expect(page.locator('.schedule-table tbody tr').filter({ hasText: 'paid' })).toHaveCount(12);
  await expect(page.locator('.chart-marker')).toHaveCount(0);
  await expect(page.locator('.simulator-card').getByLabel('Apply at period')).toHaveValue('12');

  await openShell(page, files.server(), '/loans/loan_busy', { activeBook: busy });
  await expect(page.getByTestId('payments')).toHaveText('1 / 12');

  await openShell(page, files.server(), '/loans/loan_small', { activeBook: other });
  await expect(page.getByRole('heading', { name: 'Too small' })).toBeVisible();
  await expect(alert(page)).toHaveText(
    'EMI 5000 paise is too small to cover interest at period 1; need at least 10001 paise',
  );
  await expect(page.locator('.progress-card, .balance-chart, .schedule-table, .simulator-card')).toHaveCount(
    0,
  );

  await openShell(page, files.server(), '/loans/loan_gone', { activeBook: other });
  await expect(page.locator('.loan-facts')).toContainText('Account—');

  await openShell(page, files.server(), '/loans/loan_odd', { activeBook: other });
  await expect(page.getByText('boat · Fixed tenure')).toBeVisible();

  await openShell(page, files.server(), '/loans/loan_nope', { activeBook: other });
  await expect(alert(page)).toHaveText('Loan loan_nope not found.');
  await expect(page.getByRole('link', { name: '← Loans' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Edit loan' })).toHaveCount(0);
  await expectAccessible(page, 'loan detail, not found');
});
