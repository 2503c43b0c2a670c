import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import {
  listPageAndSummary,
  accountRunningBalances,
  accountSign,
  signedAmountSql,
  buildAccountRunningBalances,
  buildCountRecentLoanPayments,
  buildCountTransactions,
  buildSummariseTransactions,
  containsPattern,
  tallyTags,
  buildListTransactions,
  countTransactions,
  insertTransaction,
  insertOrRestoreTransactionsAtOnce,
  insertTransactionsAtOnce,
  buildExportTransactions,
  transactionStates,
  paidOccurrenceKeys,
  restoreTransaction,
  softDeleteTransactionsAtOnce,
  transactionState,
  updateTransaction,
  type TransactionFilters,
} from './transaction';

const oneLine = (sql: string) => sql.replace(/\s+/g, ' ').trim();
const lastCall = () => {
  const call = fake.calls.at(-1);
  if (!call) throw new Error('no statement ran');
  return { ...call, sql: oneLine(call.sql) };
};

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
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

  it.each([
    [
      'a category with its children reads the whole tree below it',
      { categoryId: 'cat_1', withChildren: true },
      ' AND category_id IN (WITH RECURSIVE tree(id) AS (SELECT $2 UNION SELECT c.id FROM category c JOIN tree ON c.parent_id = tree.id) SELECT id FROM tree)',
      ['book_1', 'cat_1'],
    ],
    ['uncategorised', { uncategorised: true }, ' AND category_id IS NULL', ['book_1']],
    // A category filter and "uncategorised" cannot both hold; the category wins.
    [
      'uncategorised beside a category',
      { categoryId: 'cat_1', uncategorised: true },
      ' AND category_id = $2',
      ['book_1', 'cat_1'],
    ],
    [
      'amount bounds, a tag, after the others',
      { maxMinor: 500000, tag: 'food', type: 'expense', minMinor: 0 },
      ' AND type = $2 AND amount_minor >= $3 AND amount_minor <= $4 AND varnel_has_tag(tags, $5)',
      ['book_1', 'expense', 0, 500000, 'food'],
    ],
  ])('%s', (_name, filters, conditions, params) => {
    const count = buildCountTransactions('book_1', filters);
    expect(oneLine(count.sql)).toBe(
      `SELECT COUNT(*) as c FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL${conditions}`,
    );
    expect(count.params).toEqual(params);
  });

  it('gives each searched word its own condition, with the book for the name lookups', () => {
    const { sql, params } = buildCountTransactions('book_1', { words: ['rent', '', '50%'], type: 'expense' });
    expect(params).toEqual(['book_1', 'expense', '%rent%', '%50\\%%']);
    const text = oneLine(sql);
    for (const n of [3, 4]) {
      const like = `LIKE varnel_fold($${n}) ESCAPE '\\'`;
      expect(text).toContain(
        `(varnel_fold(COALESCE(notes, '') || ' ' || COALESCE(tags, '')) ${like} OR category_id IN`,
      );
      expect(text).toContain(
        `account_id IN (SELECT id FROM account WHERE book_id = $1 AND deleted_at IS NULL AND varnel_fold(name) ${like})`,
      );
    }
  });

  it('sums what the rows move the book by, transfers at nothing', () => {
    const { sql, params } = buildSummariseTransactions('book_1', { type: 'expense' });
    expect(oneLine(sql)).toBe(
      "SELECT COUNT(*) AS c, COALESCE(SUM(CASE WHEN t.type IN ('income','investment_in') THEN t.amount_minor WHEN t.type IN ('expense','investment_out') THEN -t.amount_minor ELSE 0 END), 0) AS total FROM transaction_ t WHERE +book_id = $1 AND deleted_at IS NULL AND type = $2",
    );
    expect(params).toEqual(['book_1', 'expense']);
  });

  // The book's index serves a date range or an account; otherwise a read of most rows' own
  // columns scans the table.
  it.each([
    ['the list, no filter', buildListTransactions('b', {}).sql, 'book_id'],
    ['the list, a type', buildListTransactions('b', { type: 'expense' }).sql, 'book_id'],
    ['the list, a search', buildListTransactions('b', { words: ['rent'] }).sql, '+book_id'],
    ['the list, a tag', buildListTransactions('b', { tag: 'food' }).sql, '+book_id'],
    [
      'the list, a search in a month',
      buildListTransactions('b', { words: ['rent'], dateFrom: '2026-04-01' }).sql,
      'book_id',
    ],
    [
      'the list, a search in an account',
      buildListTransactions('b', { words: ['rent'], accountId: 'a' }).sql,
      'book_id',
    ],
    ['the total, no filter', buildSummariseTransactions('b', {}).sql, '+book_id'],
    ['the total, a month', buildSummariseTransactions('b', { dateTo: '2026-04-30' }).sql, 'book_id'],
    ['the total, an account', buildSummariseTransactions('b', { accountId: 'a' }).sql, 'book_id'],
  ])('%s meets the book as %s', (_name, sql, book) => {
    expect(oneLine(sql)).toContain(`WHERE ${book} = $1 AND`);
    if (book === 'book_id') expect(sql).not.toContain('+book_id');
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
    const { sql, params } = lastCall();
    expect(sql).toBe(
      "INSERT INTO transaction_ (book_id, id, date, amount_minor, currency_code, type, category_id, account_id, transfer_account_id, loan_id, investment_id, recurrence_id, notes, tags, attachment_path, created_at, updated_at, deleted_at) SELECT $1, json_extract(value, '$.id'), json_extract(value, '$.date'), json_extract(value, '$.amountMinor'), json_extract(value, '$.currencyCode'), json_extract(value, '$.type'), json_extract(value, '$.categoryId'), json_extract(value, '$.accountId'), json_extract(value, '$.transferAccountId'), json_extract(value, '$.loanId'), json_extract(value, '$.investmentId'), json_extract(value, '$.recurrenceId'), json_extract(value, '$.notes'), json_extract(value, '$.tags'), json_extract(value, '$.attachmentPath'), $2 + key, $2 + key, NULL FROM json_each($3)",
    );
    expect(params[0]).toBe('book_1');
    expect(typeof params[1]).toBe('number');
    expect(JSON.parse(String(params[2]))).toEqual([
      {
        id,
        date: '2026-04-10',
        amountMinor: 284550,
        currencyCode: 'INR',
        type: 'expense',
        categoryId: null,
        accountId: 'acc_1',
        transferAccountId: null,
        loanId: null,
        investmentId: 'inv_1',
        recurrenceId: null,
        notes: null,
        tags: null,
        attachmentPath: null,
      },
    ]);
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

  it('restores a row of the book whatever its state, with the id and the book last', async () => {
    await restoreTransaction('book_1', {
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
      'UPDATE transaction_ SET deleted_at = NULL, date = $1, amount_minor = $2, type = $3, account_id = $4, category_id = $5, notes = $6, updated_at = $7 WHERE id = $8 AND book_id = $9',
    );
    expect(params.slice(0, 6)).toEqual(['2026-01-01', 5, 'income', 'acc_1', null, 'x']);
    expect(params.slice(7)).toEqual(['txn_1', 'book_1']);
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

describe('inserting and undoing an import at once', () => {
  it('sends every row of an import as one parameter of one statement, ids first', async () => {
    const hostile = "x'); DROP TABLE transaction_; --";
    const ids = await insertTransactionsAtOnce(
      'book_1',
      [
        {
          date: '2026-04-01',
          amountMinor: 100,
          type: 'expense',
          accountId: 'acc_1',
          categoryId: null,
          notes: hostile,
        },
        {
          date: '2026-04-02',
          amountMinor: 200,
          type: 'income',
          accountId: 'acc_1',
          categoryId: 'cat_1',
          notes: null,
        },
      ],
      7,
    );
    expect(ids).toHaveLength(2);
    expect(ids[0]).toMatch(/^txn_[0-9A-Z]{26}$/);
    expect(fake.calls).toHaveLength(1);
    const [call] = fake.calls;
    expect(call?.sql).not.toContain(hostile);
    expect(call?.params.slice(0, 2)).toEqual(['book_1', 7]);
    const unlinked = {
      currencyCode: 'INR',
      transferAccountId: null,
      loanId: null,
      investmentId: null,
      recurrenceId: null,
      tags: null,
      attachmentPath: null,
    };
    expect(JSON.parse(String(call?.params[2]))).toEqual([
      {
        ...unlinked,
        id: ids[0],
        date: '2026-04-01',
        amountMinor: 100,
        type: 'expense',
        accountId: 'acc_1',
        categoryId: null,
        notes: hostile,
      },
      {
        ...unlinked,
        id: ids[1],
        date: '2026-04-02',
        amountMinor: 200,
        type: 'income',
        accountId: 'acc_1',
        categoryId: 'cat_1',
        notes: null,
      },
    ]);
  });

  it('sends nothing for nothing', async () => {
    expect(await insertTransactionsAtOnce('book_1', [])).toEqual([]);
    await softDeleteTransactionsAtOnce([]);
    expect(fake.calls).toHaveLength(0);
  });

  it('undoes by soft delete of the listed ids, live rows only', async () => {
    await softDeleteTransactionsAtOnce(['txn_a', 'txn_b'], 9);
    expect(fake.calls[0]?.sql).toContain('SET deleted_at = $1, updated_at = $1');
    expect(fake.calls[0]?.sql).toContain('WHERE deleted_at IS NULL');
    expect(fake.calls[0]?.params).toEqual([9, '["txn_a","txn_b"]']);
  });

  // The bridge binds parameters in the order the placeholders first appear in the text.
  it.each([
    [
      'the batch insert',
      () =>
        insertTransactionsAtOnce('b', [
          {
            date: '2026-01-01',
            amountMinor: 1,
            type: 'expense',
            accountId: 'a',
            categoryId: null,
            notes: null,
          },
        ]),
    ],
    ['the undo', () => softDeleteTransactionsAtOnce(['t'])],
  ] as const)('numbers the placeholders of %s in order of first use', async (_name, run) => {
    await run();
    const sql = fake.calls[0]?.sql ?? '';
    const firstUse = [...new Set([...sql.matchAll(/\$(\d+)/g)].map((m) => Number(m[1])))];
    expect(firstUse).toEqual(firstUse.map((_, i) => i + 1));
    expect(firstUse).toHaveLength(fake.calls[0]?.params.length ?? -1);
  });
});

describe('the CSV roads', () => {
  it('an export reads only the written columns, in list order, with the filters and the read limit', () => {
    const { sql, params } = buildExportTransactions('book_1', { accountId: 'acc_1' });
    expect(sql.replace(/\s+/g, ' ')).toBe(
      'SELECT id, date, type, amount_minor AS amountMinor, currency_code AS currencyCode, account_id AS accountId, category_id AS categoryId, transfer_account_id AS transferAccountId, loan_id AS loanId, investment_id AS investmentId, recurrence_id AS recurrenceId, notes, tags FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL AND account_id = $2 ORDER BY date DESC, created_at DESC, id DESC LIMIT $3 OFFSET $4',
    );
    expect(params).toEqual(['book_1', 'acc_1', 100000, 0]);
  });

  it('reads the states of many ids at once, seen from the book; an absent id has no entry', async () => {
    fake.rows = [
      { id: 'a', state: 'live' },
      { id: 'b', state: 'deleted' },
      { id: 'd', state: 'elsewhere' },
    ];
    expect([...(await transactionStates('book_1', ['a', 'b', 'c', 'd']))]).toEqual([
      ['a', 'live'],
      ['b', 'deleted'],
      ['d', 'elsewhere'],
    ]);
    expect(lastCall().sql).toContain(
      "CASE WHEN book_id IS NOT $1 THEN 'elsewhere' WHEN deleted_at IS NULL THEN 'live' ELSE 'deleted' END",
    );
    expect(lastCall().params).toEqual(['book_1', JSON.stringify(['a', 'b', 'c', 'd'])]);
    fake.calls.length = 0;
    expect((await transactionStates('book_1', [])).size).toBe(0);
    expect(fake.calls).toEqual([]);
  });

  it('one insert-or-restore resolves to the ids it wrote, in the rows order', async () => {
    fake.rows = [{ id: 'c' }, { id: 'a' }];
    const row = { date: '2026-04-28', amountMinor: 5, type: 'expense', accountId: 'acc_1' };
    const wrote = await insertOrRestoreTransactionsAtOnce(
      'book_1',
      [
        { ...row, id: 'a' },
        { ...row, id: 'b' },
        { ...row, id: 'c' },
      ],
      9,
    );
    expect(wrote).toEqual(['a', 'c']);
    const { sql, params } = lastCall();
    expect(sql).toContain(
      'ON CONFLICT (id) DO UPDATE SET deleted_at = NULL, date = excluded.date, amount_minor = excluded.amount_minor, type = excluded.type, account_id = excluded.account_id, category_id = excluded.category_id, notes = excluded.notes, updated_at = excluded.updated_at WHERE transaction_.deleted_at IS NOT NULL AND transaction_.book_id = excluded.book_id RETURNING id',
    );
    expect(params.slice(0, 2)).toEqual(['book_1', 9]);
    expect(JSON.parse(params[2] as string)[1]).toMatchObject({ id: 'b', currencyCode: 'INR', notes: null });
  });
});

describe('listPageAndSummary', () => {
  const row = { id: 'txn_1', date: '2025-01-02', amountMinor: 500, type: 'expense' };

  it('reads a search page with its count and total in one pass, and hands back plain rows', async () => {
    fake.answers = [[{ ...row, matchCount: 37, matchTotal: -4821000 }]];
    expect(await listPageAndSummary('book_1', { words: ['dentist'] }, 100, 0)).toEqual({
      rows: [row],
      summary: { count: 37, totalMinor: -4821000 },
    });
    expect(fake.calls).toHaveLength(1);
    expect(lastCall().sql).toMatch(/WHERE \+book_id = \$1 .* LIMIT \$3 OFFSET \$4\)/);
    expect(lastCall().params).toEqual(['book_1', '%dentist%', 100, 0]);
  });

  it.each([
    ['nothing matches', { count: 0, totalMinor: 0 }],
    ['the page is past the last match', { count: 150, totalMinor: 99 }],
  ])('gives no rows and the summary when %s', async (_, summary) => {
    fake.answers = [[{ id: null, date: null, matchCount: summary.count, matchTotal: summary.totalMinor }]];
    expect(await listPageAndSummary('book_1', { words: ['zebra'] }, 100, 200)).toEqual({ rows: [], summary });
    expect(fake.calls).toHaveLength(1);
  });

  it.each<[string, TransactionFilters]>([
    ['no search', { type: 'expense' }],
    ['a search inside one account', { words: ['dentist'], accountId: 'acc_1' }],
    ['a search inside a date range', { words: ['dentist'], dateFrom: '2025-01-01' }],
    ['a tag alone', { tag: 'food' }],
  ])('walks an index for the page and counts apart with %s', async (_, filters) => {
    fake.answers = [[row], [{ c: 1, total: -500 }]];
    expect(await listPageAndSummary('book_1', filters, 100, 0)).toEqual({
      rows: [row],
      summary: { count: 1, totalMinor: -500 },
    });
    expect(fake.calls.map((c) => c.sql)).toEqual([
      buildListTransactions('book_1', filters).sql,
      buildSummariseTransactions('book_1', filters).sql,
    ]);
  });
});

describe('containsPattern', () => {
  it.each([
    ['plain', 'rent', '%rent%'],
    ['percent', '50%', '%50\\%%'],
    ['underscore', 'a_b', '%a\\_b%'],
    ['backslash', 'c:\\x', '%c:\\\\x%'],
    ['quote needs nothing (it is a bound value)', "o'neil", "%o'neil%"],
  ])('%s', (_name, text, pattern) => {
    expect(containsPattern(text)).toBe(pattern);
  });
});

describe('tallyTags', () => {
  it("tells tags apart by the back end's keys, as the tag filter does", () => {
    expect(
      tallyTags([
        { tags: 'cafe', tagKeys: 'cafe', n: 1 },
        { tags: 'Café; rent', tagKeys: 'cafe;rent', n: 2 },
      ]),
    ).toEqual([
      { tag: 'cafe', uses: 3 },
      { tag: 'rent', uses: 2 },
    ]);
  });

  it('counts each tag across fields, first spelling kept, most used first then by name', () => {
    expect(
      tallyTags([
        { tags: 'Food; weekly', n: 3 },
        { tags: 'food;rent', n: 2 },
        { tags: ' ; ', n: 9 },
        { tags: 'zoo;Alpha', n: 1 },
      ]),
    ).toEqual([
      { tag: 'Food', uses: 5 },
      { tag: 'weekly', uses: 3 },
      { tag: 'rent', uses: 2 },
      { tag: 'Alpha', uses: 1 },
      { tag: 'zoo', uses: 1 },
    ]);
  });
});
