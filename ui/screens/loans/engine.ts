// The back end's loan engine, asked through callCommand so its texts reach the page unchanged.
import { callCommand } from '../../frame/commands';
import type { Loan } from '../../frame/tables/loan';
import { scheduleTerms, type ScheduleRow } from '../../frame/loanSchedule';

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
