// The back end's loan engine, asked through callCommand so its texts reach the page unchanged.
import { callCommand } from '../../frame/commands';
import type { Loan } from '../../frame/tables/loan';
import type { ScheduleRow } from './rules';

export interface ScheduleTerms {
  principalMinor: number;
  aprPct: number;
  tenureMonths: number;
  emiMinor: number;
  startDate: string;
}

export type PrepaymentStrategy = 'reduceTenure' | 'reduceEmi';

export interface PrepaymentResult {
  newSchedule: ScheduleRow[];
  originalSchedule: ScheduleRow[];
  originalTenureMonths: number;
  newTenureMonths: number;
  originalTotalInterestMinor: number;
  newTotalInterestMinor: number;
  newEmiMinor: number;
  originalPayoffDate: string;
  newPayoffDate: string;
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

export function simulatePrepayment(
  loan: Loan,
  extraMinor: number,
  atPeriod: number,
  strategy: PrepaymentStrategy,
): Promise<PrepaymentResult> {
  return callCommand<PrepaymentResult>('simulate_loan_prepayment', {
    input: { original: scheduleTerms(loan), extraMinor, atPeriod, strategy },
  });
}
