// The Overview's reads: the month's sums, the twelve-month cash flow, the latest transactions,
// the monthly rules coming up and the active loans' progress. Every read is of the active book's
// live rows; $1 is always the book.
import type { Month } from '../../frame/dates';
import { getDb } from '../../frame/db';
import { lendingSummary, type LendingSummary } from '../../frame/tables/lending';
import type { Transaction } from '../../frame/tables/transaction';
import {
  addDays,
  chartRange,
  comingUpItem,
  fillCashFlow,
  localYmd,
  monthBounds,
  needsLatestTransaction,
  nextMonthlyDate,
  projectsMonthly,
  sortByDate,
  summarize,
  type CashFlowPoint,
  type ComingUpItem,
  type LatestTransaction,
  type LoanProgressRow,
  type MonthSummary,
  type RecurrenceRow,
} from './model';

const sumOf = (condition: string) => `SUM(CASE WHEN ${condition} THEN amount_minor ELSE 0 END)`;
const INCOME = `${sumOf(`type = 'income'`)} AS income`;
const EXPENSE = `${sumOf(`type = 'expense'`)} AS expense`;
const INVESTMENT_OUT = `${sumOf(`type = 'investment_out'`)} AS investmentOut`;

export const MONTH_SUMS_SQL = `SELECT ${INCOME}, ${EXPENSE}, ${INVESTMENT_OUT},
       ${sumOf(`type = 'investment_in'`)} AS investmentIn,
       ${sumOf(`type = 'expense' AND loan_id IS NOT NULL`)} AS emi
  FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL AND date >= $2 AND date <= $3`;

export const SCHEDULED_EMI_SQL = `SELECT SUM(emi_minor) AS scheduled FROM loan
 WHERE book_id = $1 AND deleted_at IS NULL AND status = 'active' AND revolving = 0`;

// The date range keeps this on the book/date index, however long the book's history.
export const CASH_FLOW_SQL = `SELECT substr(date, 1, 7) AS ym, ${INCOME}, ${EXPENSE}, ${INVESTMENT_OUT}
  FROM transaction_ WHERE book_id = $1 AND deleted_at IS NULL AND date >= $2 AND date <= $3
 GROUP BY ym ORDER BY ym ASC`;

export const RECENT_SQL = `SELECT t.id, t.book_id AS bookId, t.date, t.amount_minor AS amountMinor,
       t.currency_code AS currencyCode, t.type, t.category_id AS categoryId, t.account_id AS accountId,
       t.transfer_account_id AS transferAccountId, t.loan_id AS loanId, t.investment_id AS investmentId,
       t.recurrence_id AS recurrenceId, t.notes, t.tags, t.attachment_path AS attachmentPath,
       t.created_at AS createdAt, t.updated_at AS updatedAt, t.deleted_at AS deletedAt,
       c.name AS categoryName, a.name AS accountName
  FROM transaction_ t
  LEFT JOIN category c ON c.id = t.category_id
  LEFT JOIN account a ON a.id = t.account_id
 WHERE t.book_id = $1 AND t.deleted_at IS NULL
 ORDER BY t.date DESC, t.created_at DESC LIMIT $2`;

export const RECURRENCES_SQL = `SELECT id, frequency, day_of_month AS dayOfMonth, template_notes AS templateNotes,
       template_amount_minor AS templateAmountMinor, template_type AS templateType
  FROM recurrence WHERE book_id = $1 AND deleted_at IS NULL ORDER BY created_at ASC, id ASC`;

// The rule's own index finds its few payments, paid lately or never; the unary plus keeps the
// planner from walking the book/date index instead, which reads the whole book for a rule never paid.
export const LATEST_OF_RECURRENCE_SQL = `SELECT amount_minor AS amountMinor, notes, type FROM transaction_
 WHERE +book_id = $1 AND recurrence_id = $2 AND deleted_at IS NULL ORDER BY date DESC, created_at DESC LIMIT 1`;

export const LOAN_PROGRESS_SQL = `SELECT l.id, l.name, l.kind, l.principal_minor AS principalMinor,
       l.emi_minor AS emiMinor, l.tenure_months AS tenureMonths, l.revolving,
       COUNT(t.id) AS paymentsMade, COALESCE(SUM(t.amount_minor), 0) AS paidMinor
  FROM loan l LEFT JOIN transaction_ t ON t.loan_id = l.id AND t.deleted_at IS NULL
 WHERE l.book_id = $1 AND l.deleted_at IS NULL AND l.status = 'active'
 GROUP BY l.id ORDER BY l.name COLLATE NOCASE ASC`;

interface SumsRow {
  income: number | null;
  expense: number | null;
  investmentOut: number | null;
  investmentIn: number | null;
  emi: number | null;
}

interface CashFlowRow {
  ym: string;
  income: number | null;
  expense: number | null;
  investmentOut: number | null;
}

export interface RecentItem extends Transaction {
  categoryName: string | null;
  accountName: string | null;
}

/** The month's sums (a missing row or an empty sum reads 0) and the scheduled EMIs. */
export async function monthSummary(bookId: string, year: number, month: number): Promise<MonthSummary> {
  const db = await getDb();
  const { first, last } = monthBounds({ year, month });
  const [[sums], [scheduled]] = await Promise.all([
    db.select<SumsRow>(MONTH_SUMS_SQL, [bookId, first, last]),
    db.select<{ scheduled: number | null }>(SCHEDULED_EMI_SQL, [bookId]),
  ]);
  return summarize(
    {
      incomeMinor: sums?.income ?? 0,
      expenseMinor: sums?.expense ?? 0,
      investmentOutMinor: sums?.investmentOut ?? 0,
      investmentInMinor: sums?.investmentIn ?? 0,
      emiMinor: sums?.emi ?? 0,
    },
    scheduled?.scheduled ?? 0,
  );
}

/** One point per month from the first month to the last, months without rows at zero. */
export async function monthlyCashFlow(
  bookId: string,
  fromYear: number,
  fromMonth: number,
  toYear: number,
  toMonth: number,
): Promise<CashFlowPoint[]> {
  const db = await getDb();
  const from = { year: fromYear, month: fromMonth };
  const to = { year: toYear, month: toMonth };
  const rows = await db.select<CashFlowRow>(CASH_FLOW_SQL, [
    bookId,
    monthBounds(from).first,
    monthBounds(to).last,
  ]);
  const points = rows.map((r) => ({
    yearMonth: r.ym,
    incomeMinor: r.income ?? 0,
    expenseMinor: r.expense ?? 0,
    investmentOutMinor: r.investmentOut ?? 0,
  }));
  return fillCashFlow(points, from, to);
}

/** The newest `count` transactions with their category's and account's names, deleted or not. */
export async function recentTransactions(bookId: string, count: number): Promise<RecentItem[]> {
  const db = await getDb();
  return db.select<RecentItem>(RECENT_SQL, [bookId, count]);
}

/**
 * The monthly rules whose next occurrence falls within `days` of today, by date. A rule whose
 * template leaves a value unset takes it from its latest live transaction; those reads are asked
 * together, so a book of many such rules waits for one round trip, not one per rule. A complete
 * template needs no such read.
 */
export async function upcomingRecurrences(
  bookId: string,
  days: number,
  now: Date = new Date(),
): Promise<ComingUpItem[]> {
  const db = await getDb();
  const today = localYmd(now);
  const horizon = addDays(today, days);
  const rules = await db.select<RecurrenceRow>(RECURRENCES_SQL, [bookId]);
  const due = rules.flatMap((rule) => {
    if (!projectsMonthly(rule)) return [];
    const date = nextMonthlyDate(rule.dayOfMonth, today);
    return date > horizon ? [] : [{ rule, date }];
  });
  const items = await Promise.all(
    due.map(async ({ rule, date }) => {
      let latest: LatestTransaction | null = null;
      if (needsLatestTransaction(rule)) {
        [latest = null] = await db.select<LatestTransaction>(LATEST_OF_RECURRENCE_SQL, [bookId, rule.id]);
      }
      return comingUpItem(rule, date, latest);
    }),
  );
  return sortByDate(items);
}

/** The book's active loans by name, each with how many linked payments it has and their sum. */
export async function activeLoanProgress(bookId: string): Promise<LoanProgressRow[]> {
  const db = await getDb();
  return db.select<LoanProgressRow>(LOAN_PROGRESS_SQL, [bookId]);
}

export const RECENT_COUNT = 8;
export const COMING_UP_DAYS = 30;

export interface Overview {
  summary: MonthSummary;
  cashFlow: CashFlowPoint[];
  recent: RecentItem[];
  comingUp: ComingUpItem[];
  loans: LoanProgressRow[];
  lending: LendingSummary;
}

/** The six reads of one book and month, in parallel; the first failure fails the whole. */
export async function loadOverview(bookId: string, chosen: Month, now: Date = new Date()): Promise<Overview> {
  const { from, to } = chartRange(chosen);
  const [summary, cashFlow, recent, comingUp, loans, lending] = await Promise.all([
    monthSummary(bookId, chosen.year, chosen.month),
    monthlyCashFlow(bookId, from.year, from.month, to.year, to.month),
    recentTransactions(bookId, RECENT_COUNT),
    upcomingRecurrences(bookId, COMING_UP_DAYS, now),
    activeLoanProgress(bookId),
    lendingSummary(bookId),
  ]);
  return { summary, cashFlow, recent, comingUp, loans, lending };
}
