import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { SqlParam } from './db';

const fake = vi.hoisted(() => ({
  calls: [] as Array<{ op: 'select' | 'execute'; sql: string; params: SqlParam[] }>,
  rows: [] as unknown[],
}));
vi.mock('./db', () => ({
  getDb: async () => ({
    select: async (sql: string, params: SqlParam[] = []) => {
      fake.calls.push({ op: 'select', sql, params });
      return fake.rows;
    },
    execute: async (sql: string, params: SqlParam[] = []) => {
      fake.calls.push({ op: 'execute', sql, params });
      return { rowsAffected: 1, lastInsertId: 0 };
    },
  }),
}));

import {
  accountRunningBalances,
  accountSign,
  signedAmountSql,
  buildAccountRunningBalances,
  buildCountRecentLoanPayments,
  buildCountTransactions,
  buildListTransactions,
  countTransactions,
  insertTransaction,
  paidOccurrenceKeys,
  restoreTransaction,
  transactionState,
  updateTransaction,
} from './transactions';

const oneLine = (sql: string) => sql.replace(/\s+/g, ' ').trim();
const lastCall = () => {
  const call = fake.calls.at(-1);
  if (!call) throw new Error('no statement ran');
  return { ...call, sql: oneLine(call.sql) };
};

beforeEach(() => {
  fake.calls.length = 0;
  fake.rows = [];
});

describe('filter conditions', () => {
  it.each([
    ['no filters', {}, '', ['book_1']],
    ['empty members filter nothing', { dateFrom: '', accountId: null, type: '' }, '', ['book_1']],
    [
      'every filter, in the fixed order',
      {
        type: 'expense',
        categoryId: 'cat_1',
        accountId: 'acc_1',
        dateTo: '2026-04-30',
        dateFrom: '2026-04-01',
      },
      ' AND date >= $2 AND date <= $3 AND account_id = $4 AND category_id = $5 AND type = $6',
      ['book_1', '2026-04-01', '2026-04-30', 'acc_1', 'cat_1', 'expense'],
    ],
    [
      'later filters take the next free number',
      { accountId: 'acc_1', type: 'income' },
      ' AND account_id = $2 AND type = $3',
      ['book_1', 'acc_1', 'income'],
    ],
  ])('%s', (_name, filters, conditions, params) => {
    const where = `WHERE book_id = $1 AND deleted_at IS NULL${conditions}`;
    const list = buildListTransactions('book_1', filters, 100, 200);
    const n = params.length;
    expect(oneLine(list.sql)).toMatch(
      new RegExp(
        `FROM transaction_ ${where.replace(/[$]/g, '\\$')} ORDER BY date DESC, created_at DESC, id DESC LIMIT \\$${n + 1} OFFSET \\$${n + 2}$`,
      ),
    );
    expect(list.params).toEqual([...params, 100, 200]);
    const count = buildCountTransactions('book_1', filters);
    expect(oneLine(count.sql)).toBe(`SELECT COUNT(*) as c FROM transaction_ ${where}`);
    expect(count.params).toEqual(params);
  });

  it('defaults to the first page of 100', () => {
    expect(buildListTransactions('b', {}).params).toEqual(['b', 100, 0]);
  });

  it('counts 0 when no row comes back', async () => {
    expect(await countTransactions('b', {})).toBe(0);
    fake.rows = [{ c: 250 }];
    expect(await countTransactions('b', {})).toBe(250);
  });
});

describe('buildCountRecentLoanPayments', () => {
  it("counts the loan's rows among the list's newest expense rows", () => {
    const inner = buildListTransactions('book_1', { type: 'expense' }, 1000, 0);
    const { sql, params } = buildCountRecentLoanPayments('book_1', 'loan_1', 1000);
    expect(oneLine(sql)).toBe(`SELECT COUNT(*) AS c FROM (${oneLine(inner.sql)}) WHERE loanId = $5`);
    expect(params).toEqual(['book_1', 'expense', 1000, 0, 'loan_1']);
  });
});

describe('updateTransaction', () => {
  it('assigns present fields in column order whatever the patch order', async () => {
    await updateTransaction('txn_1', {
      tags: null,
      notes: 'n',
      accountId: 'acc_2',
      amountMinor: 500,
      date: '2026-01-02',
    });
    const { sql, params } = lastCall();
    expect(sql).toBe(
      'UPDATE transaction_ SET date = $1, amount_minor = $2, account_id = $3, notes = $4, tags = $5, updated_at = $6 WHERE id = $7 AND deleted_at IS NULL',
    );
    expect(params.slice(0, 5)).toEqual(['2026-01-02', 500, 'acc_2', 'n', null]);
    expect(params[6]).toBe('txn_1');
  });

  it('sends nothing for an empty patch', async () => {
    await updateTransaction('txn_1', {});
    expect(fake.calls).toHaveLength(0);
  });
});

describe('insertTransaction', () => {
  it('binds every column in order with defaults for what is left out', async () => {
    const id = await insertTransaction({
      bookId: 'book_1',
      date: '2026-04-10',
      amountMinor: 284550,
      type: 'expense',
      accountId: 'acc_1',
      investmentId: 'inv_1',
    });
    expect(id).toMatch(/^txn_[0-9A-HJKMNP-TV-Z]{26}$/);
    const { params } = lastCall();
    const [, , , , , , , , , , , , , , created, updated] = params;
    expect(params.slice(0, 14)).toEqual([
      id,
      'book_1',
      '2026-04-10',
      284550,
      'INR',
      'expense',
      null,
      'acc_1',
      null,
      null,
      'inv_1',
      null,
      null,
      null,
    ]);
    expect(created).toBe(updated);
  });

  it('keeps an id given by the caller', async () => {
    expect(
      await insertTransaction({
        id: 'txn_X',
        bookId: 'b',
        date: 'd',
        amountMinor: 1,
        type: 'income',
        accountId: 'a',
      }),
    ).toBe('txn_X');
  });
});

describe('paidOccurrenceKeys', () => {
  it('asks nothing for no rules', async () => {
    expect(await paidOccurrenceKeys('b', [])).toEqual(new Set());
    expect(fake.calls).toHaveLength(0);
  });

  it('numbers the rule ids after the book and keys rows by rule and date', async () => {
    fake.rows = [
      { rid: 'rec_1', d: '2026-04-01' },
      { rid: 'rec_3', d: '2026-05-01' },
    ];
    const keys = await paidOccurrenceKeys('b', ['rec_1', 'rec_2', 'rec_3']);
    expect(lastCall().sql).toContain('AND recurrence_id IN ($2, $3, $4)');
    expect(lastCall().params).toEqual(['b', 'rec_1', 'rec_2', 'rec_3']);
    expect(keys).toEqual(new Set(['rec_1|2026-04-01', 'rec_3|2026-05-01']));
  });
});

describe('transactionState and restoreTransaction', () => {
  it.each([
    [[], 'absent'],
    [[{ deletedAt: null }], 'live'],
    [[{ deletedAt: 17 }], 'deleted'],
  ])('rows %j read as %s', async (rows, state) => {
    fake.rows = rows;
    expect(await transactionState('txn_1')).toBe(state);
  });

  it('restores whatever the state, with the id last', async () => {
    await restoreTransaction({
      id: 'txn_1',
      date: '2026-01-01',
      amountMinor: 5,
      type: 'income',
      accountId: 'acc_1',
      categoryId: null,
      notes: 'x',
    });
    const { sql, params } = lastCall();
    expect(sql).toBe(
      'UPDATE transaction_ SET deleted_at = NULL, date = $1, amount_minor = $2, type = $3, account_id = $4, category_id = $5, notes = $6, updated_at = $7 WHERE id = $8',
    );
    expect(params.slice(0, 6)).toEqual(['2026-01-01', 5, 'income', 'acc_1', null, 'x']);
    expect(params[7]).toBe('txn_1');
  });
});

describe('buildAccountRunningBalances', () => {
  it('numbers the page ids after book, account, limit and opening balance, in order of first use', () => {
    const { sql, params } = buildAccountRunningBalances('book_1', 'acc_1', -500, ['txn_a', 'txn_b', 'txn_c']);
    const firstUses = [...new Set(sql.match(/\$\d+/g))];
    expect(firstUses).toEqual(['$1', '$2', '$3', '$4', '$5', '$6', '$7']);
    expect(oneLine(sql)).toContain('WHERE t.id IN ($5, $6, $7) AND');
    expect(params).toEqual(['book_1', 'acc_1', 100000, -500, 'txn_a', 'txn_b', 'txn_c']);
  });

  it('asks nothing for a page without rows', async () => {
    expect(await accountRunningBalances('b', 'a', 0, [])).toEqual(new Map());
    expect(fake.calls).toHaveLength(0);
  });
});

describe('the account sign rule', () => {
  it.each([
    ['income', 1],
    ['investment_in', 1],
    ['expense', -1],
    ['investment_out', -1],
    ['transfer', -1],
    ['refund', 0],
    ['', 0],
    ['toString', 0],
  ] as const)('%j moves its own account by %i', (type, sign) => {
    expect(accountSign(type)).toBe(sign);
  });

  it('reads the same in SQL, other types counting 0', () => {
    expect(signedAmountSql('t')).toBe(
      "CASE WHEN t.type IN ('income','investment_in') THEN t.amount_minor WHEN t.type IN ('expense','investment_out','transfer') THEN -t.amount_minor ELSE 0 END",
    );
  });

  it('is the rule the running balance walks by', () => {
    const { sql } = buildAccountRunningBalances('b', 'a', 0, ['x']);
    expect(oneLine(sql)).toContain(`SELECT COALESCE(SUM(${signedAmountSql('t')}), 0) AS total`);
    expect(oneLine(sql)).toContain(
      `${signedAmountSql('t')} + CASE WHEN t.transfer_account_id = $2 THEN t.amount_minor ELSE 0 END AS moved`,
    );
  });
});
