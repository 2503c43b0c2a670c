// A holding's dated cash flows for its annualised return: each contribution as money put in
// (negative), each withdrawal and the current value as money taken out (positive).
import { localToday } from '../../frame/dates';
import type { CashFlow, XirrResult } from '../../frame/xirr';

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
  if (contributions === 0) return { ok: false, reason: NO_CONTRIBUTIONS };
  // A value of 0 means it was never set, not that the holding is worth nothing.
  if (holding.currentValueMinor <= 0) return { ok: false, reason: NO_VALUE };
  flows.push({ date: valueDate(holding.valueUpdatedAt, today), amountMinor: holding.currentValueMinor });
  return { ok: true, flows };
}

/** Every holding's flows from one read of the book's linked rows. */
export function flowsByHolding(
  holdings: readonly ValuedHolding[],
  rows: readonly FlowRow[],
  today: string,
): Map<string, HoldingFlows> {
  const byHolding = new Map<string, FlowRow[]>();
  for (const row of rows) {
    if (row.investmentId === null) continue;
    const list = byHolding.get(row.investmentId);
    if (list) list.push(row);
    else byHolding.set(row.investmentId, [row]);
  }
  return new Map(holdings.map((h) => [h.id, holdingFlows(h, byHolding.get(h.id) ?? [], today)]));
}

/**
 * The flows of every holding that has them, together: the portfolio's single stream, one flow a
 * day. Summing a day's flows leaves every rate's present value as it was and keeps a book of
 * many holdings to a few hundred flows.
 */
export function portfolioFlows(perHolding: Iterable<HoldingFlows>): HoldingFlows {
  const byDate = new Map<string, number>();
  let any = false;
  for (const h of perHolding) {
    if (!h.ok) continue;
    any = true;
    for (const f of h.flows) byDate.set(f.date, (byDate.get(f.date) ?? 0) + f.amountMinor);
  }
  if (!any) return { ok: false, reason: NO_KNOWN_HOLDING };
  const flows: CashFlow[] = [];
  for (const [date, amountMinor] of byDate) if (amountMinor !== 0) flows.push({ date, amountMinor });
  return { ok: true, flows };
}

/** The rate for flows that exist; the reason stands in for flows that do not. */
export async function rateOf(
  flows: HoldingFlows,
  solve: (flows: readonly CashFlow[]) => Promise<XirrResult>,
): Promise<XirrResult> {
  return flows.ok ? solve(flows.flows) : flows;
}

/** Rates for many flow sets in one ask; sets without flows keep their reason and are not sent. */
export async function ratesOf(
  each: readonly HoldingFlows[],
  solveEach: (sets: ReadonlyArray<readonly CashFlow[]>) => Promise<XirrResult[]>,
): Promise<XirrResult[]> {
  const asked = each.flatMap((h) => (h.ok ? [h.flows] : []));
  const answers = await solveEach(asked);
  let next = 0;
  return each.map((h) => (h.ok ? answers[next++]! : h));
}
