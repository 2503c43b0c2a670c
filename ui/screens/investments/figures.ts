// The rules of the investment pages as pure functions: what was put in, the gain, the summary
// over a book's holdings, the ring's slices and the few texts built from numbers.
import { fmtINR } from '../../frame/money';
import type { Transaction } from '../../frame/tables/transaction';
import type { Invested } from './data';

/** The sums the figures stand on. */
type Sums = Pick<Invested, 'investedMinor' | 'contributionCount'>;

const MINUS = '\u2212';

export interface Gain {
  /** Current value minus invested; null when the holding has no linked rows. */
  gainMinor: number | null;
  /** Gain ÷ invested × 100; null without linked rows or when invested is not above 0. */
  gainPct: number | null;
}

function gainOf(currentValueMinor: number, investedMinor: number, hasEntries: boolean): Gain {
  if (!hasEntries) return { gainMinor: null, gainPct: null };
  const gainMinor = currentValueMinor - investedMinor;
  return { gainMinor, gainPct: investedMinor > 0 ? (gainMinor / investedMinor) * 100 : null };
}

export interface HoldingFigures extends Gain {
  count: number;
  investedMinor: number;
}

/** One row of the list, from the grouped sums (absent = no linked rows). */
export function holdingFigures(currentValueMinor: number, invested: Sums | undefined): HoldingFigures {
  const count = invested?.contributionCount ?? 0;
  const investedMinor = invested?.investedMinor ?? 0;
  return { count, investedMinor, ...gainOf(currentValueMinor, investedMinor, count > 0) };
}

export interface DetailFigures extends Gain {
  investedMinor: number;
  /** Every linked row, whatever its type. */
  entries: number;
}

/** The detail page's figures from the holding's linked rows: withdrawals take away. */
export function detailFigures(
  currentValueMinor: number,
  rows: ReadonlyArray<Pick<Transaction, 'type' | 'amountMinor'>>,
): DetailFigures {
  let investedMinor = 0;
  for (const row of rows) {
    if (row.type === 'investment_out') investedMinor += row.amountMinor;
    else if (row.type === 'investment_in') investedMinor -= row.amountMinor;
  }
  return {
    investedMinor,
    entries: rows.length,
    ...gainOf(currentValueMinor, investedMinor, rows.length > 0),
  };
}

export interface Summary {
  total: number;
  /** Holdings whose invested amount is above 0: only these count towards invested and gain. */
  known: number;
  currentTotalMinor: number;
  investedMinor: number;
  gainMinor: number;
  gainPct: number | null;
  /** Some, but not all, holdings are known. */
  partial: boolean;
}

export function summarize(
  holdings: ReadonlyArray<{ id: string; currentValueMinor: number }>,
  invested: ReadonlyMap<string, Sums>,
): Summary {
  let known = 0;
  let currentTotalMinor = 0;
  let investedMinor = 0;
  let knownCurrentMinor = 0;
  for (const h of holdings) {
    currentTotalMinor += h.currentValueMinor;
    const put = invested.get(h.id)?.investedMinor ?? 0;
    if (put > 0) {
      known += 1;
      investedMinor += put;
      knownCurrentMinor += h.currentValueMinor;
    }
  }
  const gainMinor = known > 0 ? knownCurrentMinor - investedMinor : 0;
  return {
    total: holdings.length,
    known,
    currentTotalMinor,
    investedMinor,
    gainMinor,
    gainPct: known > 0 && investedMinor > 0 ? (gainMinor / investedMinor) * 100 : null,
    partial: known > 0 && known < holdings.length,
  };
}

export interface Slice {
  id: string;
  kind: string;
  name: string;
  share: number;
  /** Radians clockwise from twelve o'clock. */
  startAngle: number;
  endAngle: number;
}

/** The ring's slices: one per holding with a positive share, in list order, from twelve o'clock. */
export function allocationSlices(
  holdings: ReadonlyArray<{ id: string; kind: string; name: string; currentValueMinor: number }>,
): Slice[] {
  const total = holdings.reduce((sum, h) => sum + h.currentValueMinor, 0);
  if (total <= 0) return [];
  const slices: Slice[] = [];
  let at = 0;
  for (const h of holdings) {
    const share = h.currentValueMinor / total;
    if (share <= 0) continue;
    const startAngle = at;
    at += share * 2 * Math.PI;
    slices.push({ id: h.id, kind: h.kind, name: h.name, share, startAngle, endAngle: at });
  }
  return slices;
}

/** "+₹1,200" for 0 or more, "−₹300" below; no decimals. */
export function signedMoney(minor: number): string {
  return minor >= 0 ? `+${fmtINR(minor)}` : fmtINR(minor);
}

/** "+12.5 %" for 0 or more, "−3.0 %" below. */
export function signedPct(pct: number): string {
  const text = Math.abs(pct).toFixed(1);
  return pct >= 0 ? `+${text} %` : `${MINUS}${text} %`;
}

export function entriesText(n: number): string {
  return n === 1 ? '1 entry' : `${n} entries`;
}

/**
 * The value as its field starts out: whole rupees, with the paise kept when there are any, so
 * leaving the field untouched never rounds the stored value.
 */
export function valueField(minor: number): string {
  return minor % 100 === 0 ? (minor / 100).toFixed(0) : (minor / 100).toFixed(2);
}

/** A yearly rate as the list shows it: one decimal, no plus sign, a true minus. */
export function xirrText(ratePct: number): string {
  const text = Math.abs(ratePct).toFixed(1);
  return ratePct < 0 && text !== '0.0' ? `${MINUS}${text} %` : `${text} %`;
}
