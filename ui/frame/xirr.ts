// The back end's XIRR, asked through callCommand so its refusal sentences reach the page unchanged.
import { callCommand } from './commands';
import { errorText } from './errors';

/** One dated amount in paise: money put in negative, money taken out (or the value) positive. */
export interface CashFlow {
  date: string;
  amountMinor: number;
}

/** The yearly rate in percent, or the sentence saying why there is none (for a tooltip). */
export type XirrResult = { ok: true; ratePct: number } | { ok: false; reason: string };

export async function xirr(flows: readonly CashFlow[]): Promise<XirrResult> {
  try {
    return { ok: true, ratePct: await callCommand<number>('compute_xirr', { input: { flows } }) };
  } catch (e) {
    return { ok: false, reason: errorText(e) };
  }
}

interface SetAnswer {
  ratePct?: number;
  error?: string;
}

const fromAnswer = (a: SetAnswer): XirrResult =>
  typeof a.ratePct === 'number' ? { ok: true, ratePct: a.ratePct } : { ok: false, reason: a.error ?? '' };

/** A set's last flow (a holding's value on its date), named by the key its rows carry. */
export interface ClosingFlow {
  key: string;
  date: string;
  amountMinor: number;
}

export interface RowsRates {
  /** One per closing flow, in order. */
  sets: XirrResult[];
  /** Every set's flows at once. */
  together: XirrResult;
}

/**
 * Rates of many sets whose flows the back end reads itself with the statement `sql` (columns
 * key, date, amountMinor): a list of fifty holdings sends fifty closing flows, not their
 * thousands of rows, and gets back only the rates.
 */
export async function xirrOfRows(
  sql: string,
  params: unknown[],
  closing: readonly ClosingFlow[],
): Promise<RowsRates> {
  try {
    const answer = await callCommand<{ sets: SetAnswer[]; together: SetAnswer }>('compute_xirr_of_rows', {
      sql,
      params,
      closing,
    });
    return { sets: answer.sets.map(fromAnswer), together: fromAnswer(answer.together) };
  } catch (e) {
    const failed: XirrResult = { ok: false, reason: errorText(e) };
    return { sets: closing.map(() => failed), together: failed };
  }
}
