// Net worth at month ends, from what each screen already counts: account balances by the
// Accounts rule, holdings by their value on the day (or the Investments "Invested" rule before a
// value was typed), lending outstanding by the lending rule, loans by their schedule after the payments
// recorded (a closed one 0 from its closing, one without a schedule at its principal). Pure: the
// reads hand over per-month movements and the dated rows.
import { formatYmd, lastDayOfMonth, stepMonth } from '../../frame/dates';
import { holdingValueOn, type DatedMove, type ValuedHolding } from '../../frame/holdingValue';
import { loanProgress, type ScheduleRead } from '../../frame/loanSchedule';
import { outstandingOf } from '../../frame/tables/lending';

/** A sum per "YYYY-MM", of rows dated in that month. */
export type MonthlyMoves = ReadonlyMap<string, number>;

export interface HoldingAtDate {
  id: string;
  /** Its last typed value and when. */
  holding: ValuedHolding;
  /** Contributions less withdrawals per day, from its typed day on. */
  movesSinceValue: readonly DatedMove[];
  /** Contributions less withdrawals per month. */
  invested: MonthlyMoves;
}

export interface LendingAtDate {
  direction: string;
  principalMinor: number;
  openedDate: string;
  /** Its repayments' dates and amounts. */
  repayments: ReadonlyArray<{ date: string; amountMinor: number }>;
}

export interface LoanAtDate {
  name: string;
  revolving: boolean;
  principalMinor: number;
  startDate: string;
  /** The local day it was marked closed, or null while it is not closed. */
  closedDate: string | null;
  /** Empty for revolving credit or a loan without a tenure; without one, the reason why. */
  schedule: ScheduleRead;
  /** The dates of its recorded EMI payments. */
  paymentDates: readonly string[];
}

export interface NetWorthInputs {
  /** The local day the figures are read on: a value typed without a stamp counts from it. */
  today: string;
  /** Every live account's balance today, summed, by the Accounts rule. */
  balanceNowMinor: number;
  /** What those balances moved by per month, for the months after the first month end asked. */
  accountMovesAfter: MonthlyMoves;
  holdings: readonly HoldingAtDate[];
  lendings: readonly LendingAtDate[];
  loans: readonly LoanAtDate[];
}

export interface NetWorthPoint {
  /** The month end, "YYYY-MM-DD". */
  date: string;
  accountsMinor: number;
  investmentsMinor: number;
  lentMinor: number;
  loansMinor: number;
  borrowedMinor: number;
  assetsMinor: number;
  liabilitiesMinor: number;
  netWorthMinor: number;
}

/** The last day of each of the `count` months ending with the one `today` is in, oldest first. */
export function monthEnds(today: string, count: number): string[] {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7));
  const out: string[] = [];
  for (let back = count - 1; back >= 0; back--) {
    const m = stepMonth(year, month, -back);
    out.push(formatYmd(m.year, m.month, lastDayOfMonth(m.year, m.month)));
  }
  return out;
}

/** The sum of the months up to and including the month of `date`. */
function upTo(moves: MonthlyMoves, date: string): number {
  const month = date.slice(0, 7);
  let total = 0;
  for (const [key, amount] of moves) if (key <= month) total += amount;
  return total;
}

function lendingAt(entry: LendingAtDate, date: string): number {
  if (entry.openedDate > date) return 0;
  const repaidMinor = entry.repayments.reduce((sum, r) => (r.date <= date ? sum + r.amountMinor : sum), 0);
  return outstandingOf(entry.principalMinor, repaidMinor);
}

// A defaulted loan is still owed: like an active one, its scheduled balance after the payments
// recorded.
function loanAt(loan: LoanAtDate, date: string): number {
  if (loan.startDate > date) return 0;
  if (loan.closedDate !== null && loan.closedDate <= date) return 0;
  if (loan.revolving || !loan.schedule.ok) return loan.principalMinor;
  const paid = loan.paymentDates.filter((d) => d <= date).length;
  return loanProgress(loan.schedule.rows, paid, loan.principalMinor).outstandingMinor;
}

/** What the table must say under it: each loan counted at its principal for want of a schedule. */
export function netWorthNotes(inputs: NetWorthInputs): string[] {
  return inputs.loans.flatMap((loan) =>
    loan.schedule.ok ? [] : [`${loan.name} counted at its principal: ${loan.schedule.reason}`],
  );
}

/** The sum of the months after the month of `date`. */
function after(moves: MonthlyMoves, date: string): number {
  const month = date.slice(0, 7);
  let total = 0;
  for (const [key, amount] of moves) if (key > month) total += amount;
  return total;
}

/** Net worth at a month end; the account moves must reach back to it. */
export function netWorthAt(inputs: NetWorthInputs, date: string): NetWorthPoint {
  // Today's balances less what moved after the date (later rows, future-dated ones too).
  const accountsMinor = inputs.balanceNowMinor - after(inputs.accountMovesAfter, date);
  const investmentsMinor = inputs.holdings.reduce(
    (sum, h) =>
      sum +
      (holdingValueOn(h.holding, h.movesSinceValue, date, inputs.today)?.valueMinor ??
        upTo(h.invested, date)),
    0,
  );
  let lentMinor = 0;
  let borrowedMinor = 0;
  for (const entry of inputs.lendings) {
    const outstanding = lendingAt(entry, date);
    if (entry.direction === 'receivable') lentMinor += outstanding;
    else if (entry.direction === 'payable') borrowedMinor += outstanding;
  }
  const loansMinor = inputs.loans.reduce((sum, loan) => sum + loanAt(loan, date), 0);
  const assetsMinor = accountsMinor + investmentsMinor + lentMinor;
  const liabilitiesMinor = loansMinor + borrowedMinor;
  return {
    date,
    accountsMinor,
    investmentsMinor,
    lentMinor,
    loansMinor,
    borrowedMinor,
    assetsMinor,
    liabilitiesMinor,
    netWorthMinor: assetsMinor - liabilitiesMinor,
  };
}

export function netWorthSeries(inputs: NetWorthInputs, ends: readonly string[]): NetWorthPoint[] {
  return ends.map((date) => netWorthAt(inputs, date));
}
