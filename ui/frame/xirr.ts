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

// Each set's dates and amounts as two lists: ten thousand flows as objects cost several times
// what solving them does.
function columns(flows: readonly CashFlow[]): { dates: string[]; amountsMinor: number[] } {
  const dates = new Array<string>(flows.length);
  const amountsMinor = new Array<number>(flows.length);
  flows.forEach((f, i) => {
    dates[i] = f.date;
    amountsMinor[i] = f.amountMinor;
  });
  return { dates, amountsMinor };
}

/** Many rates in one call (a list of holdings): each set answers for itself, in order. */
export async function xirrEach(sets: ReadonlyArray<readonly CashFlow[]>): Promise<XirrResult[]> {
  if (sets.length === 0) return [];
  try {
    const answers = await callCommand<SetAnswer[]>('compute_xirr_sets', {
      input: { sets: sets.map(columns) },
    });
    return answers.map((a) =>
      typeof a.ratePct === 'number' ? { ok: true, ratePct: a.ratePct } : { ok: false, reason: a.error ?? '' },
    );
  } catch (e) {
    const reason = errorText(e);
    return sets.map(() => ({ ok: false, reason }));
  }
}
