// A holding's dated cash flows for its annualised return: each contribution as money put in
// (negative), each withdrawal and the current value as money taken out (positive).
import { localToday } from '../../frame/dates';
import type { CashFlow, ClosingFlow, RowsRates, XirrResult } from '../../frame/xirr';

export interface FlowRow {
  investmentId: string | null;
  date: string;
  type: string;
  amountMinor: number;
  deletedAt?: number | null;
}

export interface ValuedHolding {
  id: string;
  currentValueMinor: number;
  valueUpdatedAt: number | null;
}

/** The flows, or why there are none to ask for a rate (the same shape as a refusal). */
export type HoldingFlows = { ok: true; flows: CashFlow[] } | { ok: false; reason: string };

export const NO_CONTRIBUTIONS = 'No contributions logged yet';
export const NO_VALUE = 'No current value typed in yet';
export const NO_KNOWN_HOLDING = 'No holding has both contributions and a current value';

/** The value counts on the day it was typed, on the local calendar; never typed counts as today. */
export function valueDate(valueUpdatedAt: number | null, today: string): string {
  return valueUpdatedAt === null ? today : localToday(new Date(valueUpdatedAt));
}

/** One holding's flows from its linked rows; rows of other types or deleted ones do not count. */
export function holdingFlows(
  holding: Omit<ValuedHolding, 'id'>,
  rows: readonly FlowRow[],
  today: string,
): HoldingFlows {
  const flows: CashFlow[] = [];
  let contributions = 0;
  for (const row of rows) {
    if (row.deletedAt != null) continue;
    if (row.type === 'investment_out') {
      contributions++;
      flows.push({ date: row.date, amountMinor: -row.amountMinor });
    } else if (row.type === 'investment_in') {
      flows.push({ date: row.date, amountMinor: row.amountMinor });
    }
  }
  const last = closingFlow(holding, contributions, today);
  if (!last.ok) return last;
  flows.push(last.flow);
  return { ok: true, flows };
}

/** A holding's last flow, its value on its day, or why it has no rate: the one home of these rules. */
function closingFlow(
  holding: Omit<ValuedHolding, 'id'>,
  contributions: number,
  today: string,
): { ok: true; flow: CashFlow } | { ok: false; reason: string } {
  if (contributions === 0) return { ok: false, reason: NO_CONTRIBUTIONS };
  // A value of 0 means it was never set, not that the holding is worth nothing.
  if (holding.currentValueMinor <= 0) return { ok: false, reason: NO_VALUE };
  return {
    ok: true,
    flow: { date: valueDate(holding.valueUpdatedAt, today), amountMinor: holding.currentValueMinor },
  };
}

/** What the list asks about one holding: its closing flow named by its id, or why there is none. */
export function holdingClosing(
  holding: ValuedHolding,
  contributions: number,
  today: string,
): { ok: true; closing: ClosingFlow } | { ok: false; reason: string } {
  const last = closingFlow(holding, contributions, today);
  return last.ok ? { ok: true, closing: { key: holding.id, ...last.flow } } : last;
}

export interface ListRates {
  perHolding: Map<string, XirrResult>;
  portfolio: XirrResult;
}

/**
 * Every holding's rate and the portfolio's in one ask: the holdings that can have a rate send
 * their closing flows; the rest keep their reason, and the portfolio is every sent holding
 * together.
 */
export async function listRates(
  holdings: readonly ValuedHolding[],
  contributionsOf: (id: string) => number,
  today: string,
  solve: (closing: readonly ClosingFlow[]) => Promise<RowsRates>,
): Promise<ListRates> {
  const asked = holdings.map((h) => holdingClosing(h, contributionsOf(h.id), today));
  const closing = asked.flatMap((a) => (a.ok ? [a.closing] : []));
  if (closing.length === 0) {
    return {
      perHolding: new Map(holdings.map((h, i) => [h.id, asked[i] as XirrResult])),
      portfolio: { ok: false, reason: NO_KNOWN_HOLDING },
    };
  }
  const answer = await solve(closing);
  let next = 0;
  const perHolding = new Map(
    holdings.map((h, i) => {
      const a = asked[i]!;
      return [h.id, a.ok ? answer.sets[next++]! : a] as const;
    }),
  );
  return { perHolding, portfolio: answer.together };
}

/** The rate for flows that exist; the reason stands in for flows that do not. */
export async function rateOf(
  flows: HoldingFlows,
  solve: (flows: readonly CashFlow[]) => Promise<XirrResult>,
): Promise<XirrResult> {
  return flows.ok ? solve(flows.flows) : flows;
}
