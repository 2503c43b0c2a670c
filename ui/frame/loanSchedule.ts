// A loan's amortisation schedule, asked of the back end's engine, and what its first paid rows
// leave outstanding. The loan screens and the reports' net worth read a loan by these same rules.
import { callCommand } from './commands';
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
