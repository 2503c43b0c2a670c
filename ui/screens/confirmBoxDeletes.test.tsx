// @vitest-environment jsdom
import { act, type ReactElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SqlParam } from '../frame/db';
import { activeBookStore } from '../frame/stores';
import { InvestmentDetailScreen } from './investments/InvestmentDetailScreen';
import { InvestmentsScreen } from './investments/InvestmentsScreen';
import { LoansScreen } from './loans/LoansScreen';

/** Rows each table answers with, and the table whose writes fail (null: none). */
const store = {
  rows: {} as Record<string, unknown[]>,
  failing: null as string | null,
  writes: [] as Array<{ sql: string; params: SqlParam[] }>,
};

const tableOf = (sql: string) => /\bFROM\s+(\w+)/i.exec(sql)?.[1] ?? '';

vi.mock('../frame/db', () => ({
  getDb: async () => ({
    select: async (sql: string) => store.rows[tableOf(sql)] ?? [],
    execute: async (sql: string, params: SqlParam[] = []) => {
      store.writes.push({ sql, params });
      if (store.failing !== null && sql.includes(`UPDATE ${store.failing} `))
        throw new Error('disk I/O error');
      return { rowsAffected: 1, lastInsertId: 0 };
    },
  }),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const account = {
  id: 'acc_1',
  bookId: 'book_1',
  name: 'Savings',
  kind: 'bank',
  openingBalanceMinor: 0,
  currencyCode: 'INR',
  archived: 0,
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
};
const loan = {
  id: 'loan_1',
  bookId: 'book_1',
  accountId: 'acc_1',
  name: 'Home',
  kind: 'mortgage',
  principalMinor: 100000,
  interestApr: 9,
  tenureMonths: 12,
  startDate: '2025-01-01',
  emiMinor: 9000,
  revolving: 0,
  currencyCode: 'INR',
  status: 'active',
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
};
const holding = {
  id: 'inv_1',
  bookId: 'book_1',
  name: 'Index Fund',
  kind: 'index',
  allocationTargetPct: null,
  costBasisMinor: null,
  currentValueMinor: 0,
  valueUpdatedAt: null,
  currencyCode: 'INR',
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
};
const contribution = {
  id: 'txn_1',
  bookId: 'book_1',
  date: '2025-03-05',
  amountMinor: 500000,
  type: 'investment_out',
  accountId: 'acc_1',
  transferAccountId: null,
  categoryId: null,
  notes: null,
  tags: null,
  loanId: null,
  investmentId: 'inv_1',
  recurrenceId: null,
  currencyCode: 'INR',
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
};

interface Case {
  name: string;
  screen: ReactElement;
  rows: Record<string, unknown[]>;
  /** The delete button's accessible name. */
  button: string;
  question: string;
  table: string;
  id: string;
}

const cases: Case[] = [
  {
    name: 'a loan on the list',
    screen: <LoansScreen />,
    rows: { loan: [loan], account: [account] },
    button: 'Delete',
    question: 'Soft-delete this loan? Linked EMI transactions stay in the DB; the loan vanishes from lists.',
    table: 'loan',
    id: 'loan_1',
  },
  {
    name: 'a holding on the list',
    screen: <InvestmentsScreen />,
    rows: { investment: [holding] },
    button: 'Delete Index Fund',
    question:
      'Soft-delete this investment? Linked contribution transactions stay in the DB; the holding vanishes from this list.',
    table: 'investment',
    id: 'inv_1',
  },
  {
    name: "a contribution on its holding's page",
    screen: (
      <Routes>
        <Route path="/investments/:id" element={<InvestmentDetailScreen />} />
      </Routes>
    ),
    rows: { investment: [holding], account: [account], transaction_: [contribution] },
    button: 'Delete',
    question: 'Delete this contribution? The Invested total updates immediately.',
    table: 'transaction_',
    id: 'txn_1',
  },
];

let root: Root;
let host: HTMLDivElement;
let confirmBox: ReturnType<typeof vi.fn<(message?: string) => boolean>>;

beforeEach(() => {
  activeBookStore.setState({ activeBookId: 'book_1' });
  store.failing = null;
  store.writes = [];
  confirmBox = vi.fn<(message?: string) => boolean>();
  vi.stubGlobal('confirm', confirmBox);
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
});

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

async function open(c: Case) {
  store.rows = c.rows;
  await act(async () =>
    root.render(<MemoryRouter initialEntries={['/investments/inv_1']}>{c.screen}</MemoryRouter>),
  );
  await settle();
}

async function clickDelete(c: Case) {
  const button = [...host.querySelectorAll('button')].find(
    (b) => (b.getAttribute('aria-label') ?? b.textContent) === c.button,
  );
  expect(button, `the "${c.button}" button`).toBeDefined();
  await act(async () => button!.click());
  await settle();
}

const softDeletes = (c: Case) =>
  store.writes.filter((w) => w.sql.startsWith(`UPDATE ${c.table} SET deleted_at`) && w.params.includes(c.id));

// Deletes here ask the platform's own box, as the Transactions screen does, never a box in the page.
describe.each(cases)('deleting $name', (c) => {
  it('asks the platform box with its own question, and a "no" changes nothing', async () => {
    await open(c);
    confirmBox.mockReturnValue(false);
    await clickDelete(c);
    expect(confirmBox).toHaveBeenCalledWith(c.question);
    expect(host.querySelector('[role="dialog"]')).toBeNull();
    expect(store.writes).toEqual([]);
  });

  it('on "yes" soft-deletes that row', async () => {
    await open(c);
    confirmBox.mockReturnValue(true);
    await clickDelete(c);
    expect(softDeletes(c)).toHaveLength(1);
    expect(host.querySelector('[role="alert"]')).toBeNull();
  });

  it('shows a failed delete in the error card, with no box left over it', async () => {
    await open(c);
    confirmBox.mockReturnValue(true);
    store.failing = c.table;
    await clickDelete(c);
    expect(softDeletes(c)).toHaveLength(1);
    expect(host.querySelector('[role="dialog"]')).toBeNull();
    expect(host.querySelector('.screen-error[role="alert"]')?.textContent).toBe('disk I/O error');
  });
});
