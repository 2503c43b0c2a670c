// A loan's amortisation schedule, asked of the back end's engine, and what its first paid rows
// leave outstanding. The loan screens and the reports' net worth read a loan by these same rules.
import { callCommand } from './commands';
import { errorText } from './errors';
import { fmtINR } from './money';
import { halfUpPercent } from './percent';
import type { Loan } from './tables/loan';

export interface ScheduleRow {
  period: number;
  dueDate: string;
  principalPaidMinor: number;
  interestPaidMinor: number;
  balanceAfterMinor: number;
  finalPeriod: boolean;
}

export interface Progress {
  paidPrincipalMinor: number;
  paidInterestMinor: number;
  totalInterestMinor: number;
  interestRemainingMinor: number;
  outstandingMinor: number;
  percent: number;
}

/** The balance before the first row: its balance after plus what it repaid. */
export const startingBalance = (rows: ReadonlyArray<ScheduleRow>): number =>
  rows.length === 0 ? 0 : rows[0]!.balanceAfterMinor + rows[0]!.principalPaidMinor;

/** What the first `paidCount` rows (at most all of them) have repaid, and what is left. */
export function loanProgress(
  rows: ReadonlyArray<ScheduleRow>,
  paidCount: number,
  principalMinor: number,
): Progress {
  const k = Math.min(paidCount, rows.length);
  let paidPrincipalMinor = 0;
  let paidInterestMinor = 0;
  let totalInterestMinor = 0;
  rows.forEach((row, i) => {
    totalInterestMinor += row.interestPaidMinor;
    if (i < k) {
      paidPrincipalMinor += row.principalPaidMinor;
      paidInterestMinor += row.interestPaidMinor;
    }
  });
  const outstandingMinor = k > 0 ? rows[k - 1]!.balanceAfterMinor : startingBalance(rows);
  const percent = halfUpPercent(paidPrincipalMinor, principalMinor);
  return {
    paidPrincipalMinor,
    paidInterestMinor,
    totalInterestMinor,
    interestRemainingMinor: totalInterestMinor - paidInterestMinor,
    outstandingMinor,
    percent,
  };
}

export interface ScheduleTerms {
  principalMinor: number;
  aprPct: number;
  tenureMonths: number;
  emiMinor: number;
  startDate: string;
}

export const scheduleTerms = (loan: Loan): ScheduleTerms => ({
  principalMinor: loan.principalMinor,
  aprPct: loan.interestApr,
  tenureMonths: loan.tenureMonths,
  emiMinor: loan.emiMinor,
  startDate: loan.startDate,
});

/** The loan's schedule; empty for revolving credit and for a loan without a tenure. */
export async function loanSchedule(loan: Loan): Promise<ScheduleRow[]> {
  if (loan.revolving === 1 || loan.tenureMonths === 0) return [];
  return callCommand<ScheduleRow[]>('generate_loan_schedule', { input: scheduleTerms(loan) });
}

/** Nearest integer, an exact half to the even one: how the engine rounds a month's interest. */
function roundHalfEven(x: number): number {
  const floor = Math.floor(x);
  const fraction = x - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

/**
 * The smallest EMI that repays the loan: every period but the last must repay some principal,
 * so the EMI must pass the first month's interest (worked out as the engine does: the balance
 * times APR / 12 / 100, half to even); the balance only falls after that. A single period takes
 * the whole balance, so any EMI will do.
 */
export function smallestEmiMinor(
  terms: Pick<ScheduleTerms, 'principalMinor' | 'aprPct' | 'tenureMonths'>,
): number {
  if (terms.tenureMonths < 2) return 1;
  return roundHalfEven(terms.principalMinor * (terms.aprPct / 12 / 100)) + 1;
}

/** The forms' refusal of an EMI that cannot repay the loan, naming the smallest that can; null when it can. */
export function emiRefusal(
  terms: Pick<ScheduleTerms, 'principalMinor' | 'aprPct' | 'tenureMonths' | 'emiMinor'>,
): string | null {
  const least = smallestEmiMinor(terms);
  if (terms.emiMinor >= least) return null;
  const text = fmtINR(least, { dec: least % 100 === 0 ? 0 : 2 });
  return `The EMI must be at least ${text} to repay this loan, as a smaller one does not cover the first month's interest.`;
}

/** A schedule, or why the loan has none (its EMI cannot repay it, or the engine's refusal). */
export type ScheduleRead = { ok: true; rows: ScheduleRow[] } | { ok: false; reason: string };

export const EMI_CANNOT_REPAY = 'its EMI cannot repay it';

/** The loan's schedule without failing: a loan the engine cannot schedule says why instead. */
export async function readLoanSchedule(loan: Loan): Promise<ScheduleRead> {
  if (loan.revolving === 0 && loan.tenureMonths > 0 && emiRefusal(scheduleTerms(loan)) !== null)
    return { ok: false, reason: EMI_CANNOT_REPAY };
  try {
    return { ok: true, rows: await loanSchedule(loan) };
  } catch (e) {
    return { ok: false, reason: `its schedule could not be worked out (${errorText(e)})` };
  }
}
