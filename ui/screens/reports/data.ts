// The Reports screen's reads of the active book's live transactions in a period; $1 is the book,
// $2 and $3 the period's first and last day (transfers are never read), and net worth's reads of
// every account, holding, lending entry and loan of the book.
import { accountBalances } from '../../frame/accountBalances';
import { localToday } from '../../frame/dates';
import { getDb } from '../../frame/db';
import { movesSinceValue } from '../../frame/holdingValue';
import { readLoanSchedule } from '../../frame/loanSchedule';
import { listCategoryNodes } from '../../frame/tables/category';
import { listInvestments } from '../../frame/tables/investment';
import { listLendings } from '../../frame/tables/lending';
import { listLoans } from '../../frame/tables/loan';
import { signedAmountSql } from '../../frame/tables/transaction';
import type { CategorySum, MonthSums, ReportCategory, TagsSum } from './model';
import type { NetWorthInputs } from './netWorth';

// Rides the book/live/type/date index, which also carries the category and amount: the sums
// never read a row.
export const CATEGORY_SUMS_SQL = `SELECT type, category_id AS categoryId, SUM(amount_minor) AS totalMinor,
       COUNT(*) AS count
  FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type IN ('expense', 'income', 'investment_out', 'investment_in')
   AND date >= $2 AND date <= $3
 GROUP BY type, category_id`;

const sumOf = (type: string) => `SUM(CASE WHEN type = '${type}' THEN amount_minor ELSE 0 END)`;

export const MONTH_SUMS_SQL = `SELECT substr(date, 1, 7) AS yearMonth, ${sumOf('income')} AS incomeMinor,
       ${sumOf('expense')} AS expenseMinor, ${sumOf('investment_out')} AS investmentOutMinor,
       ${sumOf('investment_in')} AS investmentInMinor
  FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type IN ('expense', 'income', 'investment_out', 'investment_in')
   AND date >= $2 AND date <= $3
 GROUP BY yearMonth ORDER BY yearMonth ASC`;

// Rows sharing a tags text are summed once; the screen splits the text into tags, told apart by
// the keys the Transactions tag filter compares (varnel_has_tag), and spelled as first written.
export const TAG_SUMS_SQL = `SELECT tags, varnel_tag_keys(tags) AS tagKeys, SUM(amount_minor) AS totalMinor,
       COUNT(*) AS count, MIN(created_at) AS firstAt
  FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type = 'expense' AND date >= $2 AND date <= $3
 GROUP BY tags`;

export async function reportCategories(bookId: string): Promise<ReportCategory[]> {
  const nodes = await listCategoryNodes(bookId);
  return nodes.map((n) => ({ id: n.id, name: n.name, parentId: n.parentId, deleted: n.deletedAt !== null }));
}

export async function categorySums(bookId: string, from: string, to: string): Promise<CategorySum[]> {
  const db = await getDb();
  return db.select<CategorySum>(CATEGORY_SUMS_SQL, [bookId, from, to]);
}

export async function monthSums(bookId: string, from: string, to: string): Promise<MonthSums[]> {
  const db = await getDb();
  return db.select<MonthSums>(MONTH_SUMS_SQL, [bookId, from, to]);
}

export async function tagSums(bookId: string, from: string, to: string): Promise<TagsSum[]> {
  const db = await getDb();
  return db.select<TagsSum>(TAG_SUMS_SQL, [bookId, from, to]);
}

// ---- net worth ----

// What the Accounts rule moved per month after a date: each live account's own rows by the sign
// of their type, and the transfers into it. Net worth walks back from today's balances, so only
// the chart's months are grouped, each a range of the accounts' date indexes.
export const ACCOUNT_MOVES_SQL = `SELECT yearMonth, SUM(moveMinor) AS moveMinor FROM (
  SELECT substr(t.date, 1, 7) AS yearMonth, ${signedAmountSql('t')} AS moveMinor
    FROM account a JOIN transaction_ t ON t.account_id = a.id
   WHERE a.book_id = $1 AND a.deleted_at IS NULL AND t.date > $2 AND t.deleted_at IS NULL
  UNION ALL
  SELECT substr(t.date, 1, 7), t.amount_minor
    FROM account a JOIN transaction_ t ON t.transfer_account_id = a.id
   WHERE a.book_id = $1 AND a.deleted_at IS NULL AND t.date > $2 AND t.type = 'transfer' AND t.deleted_at IS NULL)
 GROUP BY yearMonth`;

// The Investments "Invested" rule per holding and month: contributions less withdrawals.
export const INVESTED_MOVES_SQL = `SELECT investment_id AS investmentId, substr(date, 1, 7) AS yearMonth,
       SUM(CASE WHEN type = 'investment_out' THEN amount_minor ELSE -amount_minor END) AS moveMinor
  FROM transaction_
 WHERE +book_id = $1 AND deleted_at IS NULL AND investment_id IS NOT NULL
   AND type IN ('investment_out', 'investment_in')
 GROUP BY investment_id, yearMonth`;

export const LENDING_REPAYMENTS_SQL = `SELECT r.lending_id AS lendingId, r.date, r.amount_minor AS amountMinor
  FROM lending_repayment r JOIN lending l ON l.id = r.lending_id
 WHERE l.book_id = $1 AND l.deleted_at IS NULL`;

// The loan pages count a period paid per linked expense row; here each by its date, a range of
// the book's loan-payment index.
export const LOAN_PAYMENTS_SQL = `SELECT loan_id AS loanId, date FROM transaction_
 WHERE book_id = $1 AND deleted_at IS NULL AND type = 'expense' AND loan_id IS NOT NULL`;

const byMonth = (rows: ReadonlyArray<{ yearMonth: string; moveMinor: number | null }>) =>
  new Map(rows.map((r) => [r.yearMonth, r.moveMinor ?? 0]));

function groupBy<T, K>(rows: readonly T[], key: (row: T) => K): Map<K, T[]> {
  const out = new Map<K, T[]>();
  for (const row of rows) {
    const list = out.get(key(row));
    if (list) list.push(row);
    else out.set(key(row), [row]);
  }
  return out;
}

/** Everything net worth needs to count the month ends from `firstEnd` on. */
export async function netWorthInputs(
  bookId: string,
  firstEnd: string,
  today: string,
): Promise<NetWorthInputs> {
  const db = await getDb();
  const [balances, moves, holdings, invested, sinceValue, lendings, repayments, loans, payments] =
    await Promise.all([
      accountBalances(bookId),
      db.select<{ yearMonth: string; moveMinor: number | null }>(ACCOUNT_MOVES_SQL, [bookId, firstEnd]),
      listInvestments(bookId),
      db.select<{ investmentId: string; yearMonth: string; moveMinor: number | null }>(INVESTED_MOVES_SQL, [
        bookId,
      ]),
      movesSinceValue(bookId),
      listLendings(bookId),
      db.select<{ lendingId: string; date: string; amountMinor: number }>(LENDING_REPAYMENTS_SQL, [bookId]),
      listLoans(bookId),
      db.select<{ loanId: string; date: string }>(LOAN_PAYMENTS_SQL, [bookId]),
    ]);
  // One loan the engine cannot schedule is counted at its principal; the rest still draw.
  const schedules = await Promise.all(loans.map((loan) => readLoanSchedule(loan)));
  const investedBy = groupBy(invested, (r) => r.investmentId);
  const repaidBy = groupBy(repayments, (r) => r.lendingId);
  const paidBy = groupBy(payments, (r) => r.loanId);
  return {
    today,
    balanceNowMinor: [...balances.values()].reduce((sum, b) => sum + b, 0),
    accountMovesAfter: byMonth(moves),
    holdings: holdings.map((h) => ({
      id: h.id,
      holding: h,
      movesSinceValue: sinceValue.get(h.id) ?? [],
      invested: byMonth(investedBy.get(h.id) ?? []),
    })),
    lendings: lendings.map((l) => ({
      direction: l.direction,
      principalMinor: l.principalMinor,
      openedDate: l.openedDate,
      repayments: repaidBy.get(l.id) ?? [],
    })),
    loans: loans.map((loan, i) => ({
      name: loan.name,
      revolving: loan.revolving === 1,
      principalMinor: loan.principalMinor,
      startDate: loan.startDate,
      // The status carries no date of its own: the loan's last save is when it was closed.
      closedDate: loan.status === 'closed' ? localToday(new Date(loan.updatedAt)) : null,
      schedule: schedules[i] ?? { ok: true, rows: [] },
      paymentDates: (paidBy.get(loan.id) ?? []).map((p) => p.date),
    })),
  };
}
