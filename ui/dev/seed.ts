// The developer showroom's wipe and demonstration data set. Every later screen is shown and
// tested against this data, so it is fixed: the same books, accounts, categories, rules, loans,
// holdings and seven months (November 2025 to May 2026) of transactions at every seed.
import { getDb, type Db, type SqlParam } from '../frame/db';
import { newId } from '../frame/ids';
import { buildInsertRows } from '../frame/tables/insert';
import { rupeesToPaise } from '../frame/money';

// Children before parents. Borrow/Lending, To Pay, budget and saved-search rows go too, so that
// no row is left pointing at a book that no longer exists.
const WIPE_ORDER = [
  'holding_units',
  'transaction_',
  'budget',
  'budget_rollover',
  'saved_search',
  'loan_schedule',
  'loan',
  'investment',
  'recurrence',
  'lending_repayment',
  'lending',
  'to_pay',
  'category',
  'account',
  'book',
];

export async function wipeAll(): Promise<void> {
  const db = await getDb();
  await db.execute('PRAGMA foreign_keys = OFF');
  try {
    for (const table of WIPE_ORDER) await db.execute(`DELETE FROM ${table}`);
  } finally {
    await db.execute('PRAGMA foreign_keys = ON');
  }
}

/** One INSERT of many rows. */
async function insertRows(db: Db, table: string, columns: string[], rows: SqlParam[][]): Promise<void> {
  if (rows.length === 0) return;
  const { sql, params } = buildInsertRows(table, columns, rows);
  await db.execute(sql, params);
}

const rs = (rupees: number) => rupeesToPaise(rupees);

/** Monthly instalment of a fixed-rate loan, rounded to the paisa. */
export function emiOf(principalPaise: number, aprPercent: number, months: number): number {
  const r = aprPercent / 1200;
  const growth = (1 + r) ** months;
  return Math.round((principalPaise * r * growth) / (growth - 1));
}

const SEED_MONTHS = ['2025-11', '2025-12', '2026-01', '2026-02', '2026-03', '2026-04', '2026-05'];

const ONE_OFFS: ReadonlyArray<
  [date: string, rupees: number, category: string, account: string, notes: string]
> = [
  ['2025-11-03', 2845.5, 'groceries', 'card', 'Weekly groceries'],
  ['2025-11-12', 640, 'transport', 'cash', 'Auto and metro'],
  ['2025-11-19', 3200, 'dining', 'card', 'Dinner, with friends'],
  ['2025-12-02', 2480, 'utilities', 'savings', 'Electricity bill'],
  ['2025-12-14', 12999, 'shopping', 'card', 'Winter jacket'],
  ['2025-12-24', 4500, 'entertainment', 'card', 'Concert tickets'],
  ['2026-01-06', 1850, 'health', 'savings', 'Pharmacy'],
  ['2026-01-17', 3120.75, 'groceries', 'card', 'Monthly stock-up'],
  ['2026-01-26', 799, 'entertainment', 'card', 'Streaming, yearly plan'],
  ['2026-02-04', 2260, 'utilities', 'savings', 'Broadband + phone'],
  ['2026-02-13', 1450, 'dining', 'cash', 'Lunch "team treat"'],
  ['2026-02-22', 5600, 'health', 'savings', 'Dental check-up'],
  ['2026-03-05', 2975.25, 'groceries', 'card', 'Weekly groceries'],
  ['2026-03-16', 880, 'transport', 'cash', 'Cab to airport'],
  ['2026-03-29', 7499, 'shopping', 'card', 'Running shoes'],
  ['2026-04-08', 2390, 'utilities', 'savings', 'Electricity bill'],
  ['2026-04-18', 1260, 'dining', 'card', 'Cafe'],
  ['2026-04-27', 3340, 'groceries', 'card', 'Weekly groceries'],
  ['2026-05-03', 560, 'transport', 'cash', 'Metro card top-up'],
  ['2026-05-09', 2150, 'entertainment', 'card', 'Movie night'],
];

/** Wipes everything, then writes the demonstration data set. */
export async function resetAndSeed(
  now: number = Date.now(),
): Promise<{ transactions: number; personalBookId: string }> {
  await wipeAll();
  const db = await getDb();
  const id = (prefix: string) => `${prefix}_${newId(now)}`;
  const stamp = [now, now, null] as const;

  const personal = id('book');
  const business = id('book');
  await insertRows(
    db,
    'book',
    ['id', 'name', 'kind', 'base_currency', 'created_at', 'updated_at', 'deleted_at'],
    // Personal is the newest, so it lists first.
    [
      [business, 'Business', 'business', 'INR', now - 1, now - 1, null],
      [personal, 'Personal', 'personal', 'INR', ...stamp],
    ],
  );

  const accounts = {
    savings: id('acc'),
    salary: id('acc'),
    card: id('acc'),
    cash: id('acc'),
    brokerage: id('acc'),
  };
  await insertRows(
    db,
    'account',
    [
      'id',
      'book_id',
      'name',
      'kind',
      'opening_balance_minor',
      'currency_code',
      'archived',
      'created_at',
      'updated_at',
      'deleted_at',
    ],
    [
      [accounts.savings, personal, 'Savings', 'bank', rs(185000), 'INR', 0, now - 5, now - 5, null],
      [accounts.salary, personal, 'Salary account', 'bank', rs(42000), 'INR', 0, now - 4, now - 4, null],
      [accounts.card, personal, 'Credit card', 'card', rs(-12500), 'INR', 0, now - 3, now - 3, null],
      [accounts.cash, personal, 'Cash', 'cash', rs(3500), 'INR', 0, now - 2, now - 2, null],
      [accounts.brokerage, personal, 'Brokerage', 'investment', rs(25000), 'INR', 0, now - 1, now - 1, null],
    ],
  );

  const categoryDefs: ReadonlyArray<[key: string, name: string, kind: string, color: string | null]> = [
    ['salary', 'Salary', 'income', null],
    ['interest', 'Interest', 'income', null],
    ['rent', 'Rent', 'expense', 'var(--cat-rent)'],
    ['groceries', 'Groceries', 'expense', 'var(--cat-food)'],
    ['transport', 'Transport', 'expense', 'var(--cat-transit)'],
    ['utilities', 'Utilities', 'expense', 'var(--cat-utils)'],
    ['entertainment', 'Entertainment', 'expense', 'var(--cat-fun)'],
    ['dining', 'Dining out', 'expense', null],
    ['health', 'Health', 'expense', null],
    ['shopping', 'Shopping', 'expense', 'var(--cat-other)'],
    ['emi', 'Loan EMI', 'expense', null],
    ['sip', 'Mutual fund SIP', 'investment', 'var(--cat-rd)'],
  ];
  const categories: Record<string, string> = {};
  for (const [key] of categoryDefs) categories[key] = id('cat');
  await insertRows(
    db,
    'category',
    ['id', 'book_id', 'name', 'kind', 'color', 'icon', 'parent_id', 'created_at', 'updated_at', 'deleted_at'],
    categoryDefs.map(([key, name, kind, color]) => [
      categories[key] ?? null,
      personal,
      name,
      kind,
      color,
      null,
      null,
      ...stamp,
    ]),
  );

  const rules = { salary: id('rec'), rent: id('rec'), sip: id('rec') };
  const ruleDefs: ReadonlyArray<[string, number, string, string, number, string, string, string]> = [
    // id, day, account, category, amount, type, notes, start
    [
      rules.salary,
      28,
      accounts.salary,
      categories.salary ?? '',
      rs(145000),
      'income',
      'Salary',
      '2025-11-28',
    ],
    [
      rules.rent,
      1,
      accounts.savings,
      categories.rent ?? '',
      rs(32000),
      'expense',
      'House rent',
      '2025-11-01',
    ],
    [
      rules.sip,
      25,
      accounts.salary,
      categories.sip ?? '',
      rs(15000),
      'investment_out',
      'Index fund SIP',
      '2025-11-25',
    ],
  ];
  await insertRows(
    db,
    'recurrence',
    [
      'id',
      'book_id',
      'frequency',
      'interval',
      'day_of_month',
      'weekday_mask',
      'start_date',
      'end_date',
      'rrule',
      'created_at',
      'updated_at',
      'deleted_at',
      'template_account_id',
      'template_category_id',
      'template_amount_minor',
      'template_type',
      'template_notes',
      'template_transfer_account_id',
    ],
    ruleDefs.map(([rid, day, account, category, amount, type, notes, start]) => [
      rid,
      personal,
      'monthly',
      1,
      day,
      null,
      start,
      null,
      `RRULE:FREQ=MONTHLY;BYMONTHDAY=${day}`,
      ...stamp,
      account,
      category,
      amount,
      type,
      notes,
      null,
    ]),
  );

  const loanDefs = [
    {
      key: 'home',
      name: 'Home loan',
      kind: 'mortgage',
      principal: rs(4500000),
      apr: 8.5,
      months: 240,
      start: '2023-06-05',
      day: '05',
    },
    {
      key: 'car',
      name: 'Car loan',
      kind: 'auto',
      principal: rs(750000),
      apr: 9.25,
      months: 60,
      start: '2024-09-10',
      day: '10',
    },
    {
      key: 'personal',
      name: 'Personal loan',
      kind: 'personal',
      principal: rs(300000),
      apr: 12,
      months: 36,
      start: '2025-02-15',
      day: '15',
    },
  ];
  const loans: Record<string, { id: string; emi: number; day: string; name: string }> = {};
  const loanRows: SqlParam[][] = [];
  for (const l of loanDefs) {
    const emi = emiOf(l.principal, l.apr, l.months);
    const lid = id('loan');
    loans[l.key] = { id: lid, emi, day: l.day, name: l.name };
    loanRows.push([
      lid,
      personal,
      accounts.savings,
      l.name,
      l.kind,
      l.principal,
      l.apr,
      l.months,
      l.start,
      emi,
      0,
      'INR',
      'active',
      ...stamp,
    ]);
  }
  loanRows.push([
    id('loan'),
    personal,
    accounts.card,
    'Credit card line',
    'credit_card',
    rs(200000),
    36,
    0,
    '2024-01-01',
    0,
    1,
    'INR',
    'active',
    ...stamp,
  ]);
  await insertRows(
    db,
    'loan',
    [
      'id',
      'book_id',
      'account_id',
      'name',
      'kind',
      'principal_minor',
      'interest_apr',
      'tenure_months',
      'start_date',
      'emi_minor',
      'revolving',
      'currency_code',
      'status',
      'created_at',
      'updated_at',
      'deleted_at',
    ],
    loanRows,
  );

  const sipHolding = id('inv');
  const investmentDefs: ReadonlyArray<[string, string, string, number, number]> = [
    [sipHolding, 'Nifty 50 index fund', 'index', 212400, 195000],
    [id('inv'), 'Flexi-cap equity fund', 'equity_mf', 348900, 300000],
    [id('inv'), 'Short-term debt fund', 'debt', 126750, 120000],
    [id('inv'), 'Gold savings', 'gold', 88200, 70000],
    [id('inv'), 'Bank fixed deposit', 'fd', 250000, 250000],
    [id('inv'), 'Recurring deposit', 'rd', 60000, 58000],
  ];
  await insertRows(
    db,
    'investment',
    [
      'id',
      'book_id',
      'name',
      'kind',
      'allocation_target_pct',
      'current_value_minor',
      'value_updated_at',
      'currency_code',
      'created_at',
      'updated_at',
      'deleted_at',
      'cost_basis_minor',
    ],
    investmentDefs.map(([iid, name, kind, value, cost]) => [
      iid,
      personal,
      name,
      kind,
      null,
      rs(value),
      now,
      'INR',
      ...stamp,
      rs(cost),
    ]),
  );

  type Txn = [
    date: string,
    amount: number,
    type: string,
    category: string | null,
    account: string,
    extra: { loan?: string; investment?: string; recurrence?: string },
    notes: string,
  ];
  const txns: Txn[] = [];
  SEED_MONTHS.forEach((month, i) => {
    const last = i === SEED_MONTHS.length - 1;
    txns.push([
      `${month}-01`,
      rs(32000),
      'expense',
      categories.rent ?? null,
      accounts.savings,
      { recurrence: rules.rent },
      'House rent',
    ]);
    for (const key of last ? ['home'] : ['home', 'car', 'personal']) {
      const loan = loans[key];
      if (loan)
        txns.push([
          `${month}-${loan.day}`,
          loan.emi,
          'expense',
          categories.emi ?? null,
          accounts.savings,
          { loan: loan.id },
          `${loan.name} EMI`,
        ]);
    }
    if (last) return; // the month is still running: salary and SIP have not landed yet
    txns.push([
      `${month}-25`,
      rs(15000),
      'investment_out',
      categories.sip ?? null,
      accounts.salary,
      { investment: sipHolding, recurrence: rules.sip },
      'Index fund SIP',
    ]);
    txns.push([
      `${month}-28`,
      rs(145000),
      'income',
      categories.salary ?? null,
      accounts.salary,
      { recurrence: rules.salary },
      'Salary',
    ]);
  });
  for (const [date, rupees, category, account, notes] of ONE_OFFS) {
    txns.push([
      date,
      rs(rupees),
      'expense',
      categories[category] ?? null,
      accounts[account as keyof typeof accounts],
      {},
      notes,
    ]);
  }
  await insertRows(
    db,
    'transaction_',
    [
      'id',
      'book_id',
      'date',
      'amount_minor',
      'currency_code',
      'type',
      'category_id',
      'account_id',
      'transfer_account_id',
      'loan_id',
      'investment_id',
      'recurrence_id',
      'notes',
      'tags',
      'attachment_path',
      'created_at',
      'updated_at',
      'deleted_at',
    ],
    txns.map(([date, amount, type, category, account, extra, notes], i) => [
      `txn_${newId(now + i)}`,
      personal,
      date,
      amount,
      'INR',
      type,
      category,
      account,
      null,
      extra.loan ?? null,
      extra.investment ?? null,
      extra.recurrence ?? null,
      notes,
      null,
      null,
      now + i,
      now + i,
      null,
    ]),
  );
  return { transactions: txns.length, personalBookId: personal };
}
