// A holding's dated cash flows for its annualised return: each contribution as money put in
// (negative), each withdrawal as money taken out (positive), and last the holding's value today
// by the one rule of a holding's value on a day, dated the day that figure stands on.
import { holdingValueOn, movesOfRows, type DatedMove, type ValuedHolding } from '../../frame/holdingValue';
import type { CashFlow, ClosingFlow, RowsRates, XirrResult } from '../../frame/xirr';

export interface FlowRow {
  investmentId: string | null;
  date: string;
  type: string;
  amountMinor: number;
  deletedAt?: number | null;
}

/** The flows, or why there are none to ask for a rate (the same shape as a refusal). */
export type HoldingFlows = { ok: true; flows: CashFlow[] } | { ok: false; reason: string };

export const NO_CONTRIBUTIONS = 'No contributions logged yet';
export const NO_VALUE = 'No current value typed in yet';
export const NO_KNOWN_HOLDING = 'No holding has both contributions and a current value';

/** One holding's flows from its linked rows; rows of other types or deleted ones do not count. */
export function holdingFlows(holding: ValuedHolding, rows: readonly FlowRow[], today: string): HoldingFlows {
  const moves = movesOfRows(rows);
  const flows = moves.map((m) => ({ date: m.date, amountMinor: -m.netMinor }));
  const contributions = rows.filter((r) => r.deletedAt == null && r.type === 'investment_out').length;
  const last = closingFlow(holding, contributions, moves, today);
  if (!last.ok) return last;
  flows.push(last.flow);
  return { ok: true, flows };
}

/** A holding's last flow, its value today on the day it stands on, or why it has no rate: the one home of these rules. */
function closingFlow(
  holding: ValuedHolding,
  contributions: number,
  moves: readonly DatedMove[],
  today: string,
): { ok: true; flow: CashFlow } | { ok: false; reason: string } {
  if (contributions === 0) return { ok: false, reason: NO_CONTRIBUTIONS };
  const value = holdingValueOn(holding, moves, today, today);
  if (value === null) return { ok: false, reason: NO_VALUE };
  return { ok: true, flow: { date: value.date, amountMinor: value.valueMinor } };
}

/** What the list asks about one holding: its closing flow named by its id, or why there is none. */
export function holdingClosing(
  holding: ValuedHolding & { id: string },
  contributions: number,
  moves: readonly DatedMove[],
  today: string,
): { ok: true; closing: ClosingFlow } | { ok: false; reason: string } {
  const last = closingFlow(holding, contributions, moves, today);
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
  holdings: ReadonlyArray<ValuedHolding & { id: string }>,
  contributionsOf: (id: string) => number,
  movesOf: (id: string) => readonly DatedMove[],
  today: string,
  solve: (closing: readonly ClosingFlow[]) => Promise<RowsRates>,
): Promise<ListRates> {
  const asked = holdings.map((h) => holdingClosing(h, contributionsOf(h.id), movesOf(h.id), today));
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
