// The running balance of a page is read from the page's stretch of the walk and two sums before
// it. Here it is checked against the plain walk of every row of the account, page by page, on a
// book made to trip it: rows on the same date and the same instant, transfers in and out of an
// archived account and to itself, types no rule moves, deleted rows, rows of another book, and
// pages cut by other filters and by the read limit.
import { expect, test } from '@playwright/test';
import {
  accountSign,
  buildAccountRunningBalances,
  buildListTransactions,
  signedAmountSql,
  type TransactionFilters,
} from '../ui/frame/tables/transaction';
import { seed, serverPerFile } from './harness';

const files = serverPerFile({ unlocked: true });
const { book, account, category, sql, select } = seed(files.server);

/** Every row of the account walked oldest first, and the balance after each of the given rows. */
function walkedBalances(bookId: string, accountId: string, opening: number, ids: string[], limit: number) {
  const marks = ids.map((_, i) => `$${i + 5}`).join(', ');
  return {
    sql: `WITH p AS (SELECT $1 AS book, $2 AS acc, $3 AS lim, $4 AS opening),
     running AS (
       SELECT t.id,
              SUM(CASE WHEN t.account_id = p.acc THEN ${signedAmountSql('t')} ELSE 0 END
                + CASE WHEN t.transfer_account_id = p.acc THEN t.amount_minor ELSE 0 END) OVER w AS total,
              ROW_NUMBER() OVER w AS place
         FROM transaction_ t, p
        WHERE t.book_id = p.book AND t.deleted_at IS NULL AND (t.account_id = p.acc OR t.transfer_account_id = p.acc)
       WINDOW w AS (ORDER BY t.date ASC, t.created_at ASC, t.id ASC ROWS UNBOUNDED PRECEDING))
     SELECT running.id AS id, p.opening + running.total AS balanceMinor FROM running, p
      WHERE running.place <= p.lim AND running.id IN (${marks})`,
    params: [bookId, accountId, limit, opening, ...ids],
  };
}

const TYPES = ['income', 'expense', 'expense', 'transfer', 'investment_in', 'investment_out', 'refund'];
const ACCOUNTS = ['acc_a', 'acc_b', 'acc_old'];
let bookId: string;

test.beforeAll(async () => {
  bookId = await book('Walked', 1_000);
  const other = await book('Other', 2_000);
  await account(bookId, 'acc_a', 'Savings', 'bank', 1, { opening: 12_345 });
  await account(bookId, 'acc_b', 'Wallet', 'cash', 2, { opening: -700 });
  await account(bookId, 'acc_old', 'Old', 'bank', 3, { opening: 50, archived: 1 });
  await category(bookId, 'cat_x', 'Groceries', 'expense');
  // 600 rows on 30 dates; the creation instant repeats, so many rows tie on date and instant and
  // only the id orders them. A fixed sequence, so a failure can be run again.
  let state = 7;
  const next = (n: number) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
  const values: string[] = [];
  const params: unknown[] = [];
  for (let i = 0; i < 600; i++) {
    const type = TYPES[next(TYPES.length)] as string;
    const from = ACCOUNTS[next(3)] as string;
    // Transfers go both ways between all three accounts, now and then to their own account.
    const to = type === 'transfer' || next(10) === 0 ? (ACCOUNTS[next(3)] as string) : null;
    const row = [
      `txn_${String(next(1_000_000)).padStart(6, '0')}_${i}`,
      next(25) === 0 ? other : bookId,
      `2026-03-${String(1 + next(30)).padStart(2, '0')}`,
      1 + next(90_000),
      type,
      next(3) === 0 ? 'cat_x' : null,
      from,
      to,
      1_700_000_000_000 + next(4),
      next(15) === 0 ? 1_700_000_009_999 : null,
    ];
    values.push(
      `(${row.map((_, k) => `$${params.length + k + 1}`).join(', ')}, 'INR', $${params.length + 9})`,
    );
    params.push(...row);
  }
  await sql(
    `INSERT INTO transaction_ (id, book_id, date, amount_minor, type, category_id, account_id, transfer_account_id,
                               created_at, deleted_at, currency_code, updated_at)
     VALUES ${values.join(',\n')}`,
    params,
  );
});

const CASES: Array<[string, string, number, TransactionFilters, number, number]> = [
  // label, account, opening, other filters, page size, read limit
  ['every row, pages of 100', 'acc_a', 12_345, {}, 100, 100_000],
  ['every row, pages of 7', 'acc_a', 12_345, {}, 7, 100_000],
  ['a negative opening balance, pages of 13', 'acc_b', -700, {}, 13, 100_000],
  ['the archived account', 'acc_old', 50, {}, 11, 100_000],
  ['a category splits the page from the walk', 'acc_a', 12_345, { categoryId: 'cat_x' }, 9, 100_000],
  ['transfers only', 'acc_b', -700, { type: 'transfer' }, 5, 100_000],
  ['a type no rule moves', 'acc_a', 12_345, { type: 'refund' }, 6, 100_000],
  ['a stretch of dates', 'acc_a', 12_345, { dateFrom: '2026-03-10', dateTo: '2026-03-12' }, 8, 100_000],
  ['the read limit cuts the walk', 'acc_a', 12_345, {}, 17, 90],
];

test('the balances of every page are those of the whole walk', async () => {
  for (const [label, accountId, opening, filters, size, limit] of CASES) {
    let pages = 0;
    let compared = 0;
    for (let offset = 0; ; offset += size) {
      const list = buildListTransactions(bookId, { ...filters, accountId }, size, offset);
      const ids = (await select<{ id: string }>(list.sql, list.params)).map((r) => r.id);
      if (ids.length === 0) break;
      const walked = walkedBalances(bookId, accountId, opening, ids, limit);
      const paged = buildAccountRunningBalances(bookId, accountId, opening, ids, limit);
      const byId = (rows: Array<{ id: string; balanceMinor: number }>) =>
        rows.map((r) => [r.id, r.balanceMinor]).sort(([a], [b]) => String(a).localeCompare(String(b)));
      const expected = byId(await select(walked.sql, walked.params));
      expect(byId(await select(paged.sql, paged.params)), `${label}, rows ${offset + 1}…`).toEqual(expected);
      pages += 1;
      compared += expected.length;
    }
    // Each case walks pages that hold balances, so the comparison is never of two empty answers.
    expect(pages, label).toBeGreaterThan(1);
    expect(compared, label).toBeGreaterThan(0);
  }
});

test('rows alike in date and instant get one place, the list order reversed', async () => {
  const [ties] = await select<{ c: number }>(
    `SELECT COUNT(*) AS c FROM (SELECT 1 FROM transaction_ WHERE book_id = $1 AND account_id = 'acc_a'
       AND deleted_at IS NULL GROUP BY date, created_at HAVING COUNT(*) > 1)`,
    [bookId],
  );
  expect(ties?.c).toBeGreaterThan(10);
  // Every row that moves the account, in the list's order (the list itself shows only own rows),
  // summed oldest first here by the sign rule.
  const walk = await select<{ id: string; amount: number; type: string; own: number; incoming: number }>(
    `SELECT id, amount_minor AS amount, type, account_id = 'acc_a' AS own, transfer_account_id IS 'acc_a' AS incoming
       FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL
        AND (account_id = 'acc_a' OR transfer_account_id = 'acc_a')
      ORDER BY date DESC, created_at DESC, id DESC`,
    [bookId],
  );
  const expected = new Map<string, number>();
  let total = 12_345;
  for (const row of [...walk].reverse()) {
    total += (row.own ? accountSign(row.type) * row.amount : 0) + (row.incoming ? row.amount : 0);
    if (row.own) expected.set(row.id, total);
  }
  const list = buildListTransactions(bookId, { accountId: 'acc_a' }, 100_000, 0);
  const ids = (await select<{ id: string }>(list.sql, list.params)).map((r) => r.id);
  expect(ids).toEqual(walk.filter((r) => r.own).map((r) => r.id));
  const paged = buildAccountRunningBalances(bookId, 'acc_a', 12_345, ids);
  const got = await select<{ id: string; balanceMinor: number }>(paged.sql, paged.params);
  expect(new Map(got.map((r) => [r.id, r.balanceMinor]))).toEqual(expected);
});
