// Gains of a holding's sales, first in, first out: each withdrawal with units uses up the oldest
// units still held, and each lot it used is short or long term by how long it was held. Units are
// exact integer ten-thousandths; money is integer paise. Kept in the frame because the holding's
// page and the reports both show it, and both already hold the rows it needs.
import { fmtINR } from './money';

/** One contribution (investment_out) or withdrawal (investment_in) of a holding. */
export interface UnitMove {
  txnId: string;
  date: string;
  type: 'investment_out' | 'investment_in';
  amountMinor: number;
  /** Ten-thousandths of a unit; null when no units were recorded. */
  unitsE4: number | null;
}

/** Months a lot must be held, beyond which its gain is long term; null: always short term. */
export type GainThresholds = Readonly<Record<string, number | null>>;

export const DEFAULT_GAIN_THRESHOLDS: GainThresholds = {
  equity_mf: 12,
  index: 12,
  gold: 24,
  other: 24,
  crypto: 24,
  debt: null,
  fd: null,
  rd: null,
};

export type GainClass = 'equity' | 'debt' | 'gold_other' | 'crypto';

export const GAIN_CLASS_LABELS: Readonly<Record<GainClass, string>> = {
  equity: 'Equity and index',
  debt: 'Debt and deposits',
  gold_other: 'Gold and other',
  crypto: 'Crypto',
};

/** The class a holding's gains are totalled in; crypto stands apart from everything else. */
export function gainClassOf(kind: string): GainClass {
  if (kind === 'equity_mf' || kind === 'index') return 'equity';
  if (kind === 'debt' || kind === 'fd' || kind === 'rd') return 'debt';
  if (kind === 'crypto') return 'crypto';
  return 'gold_other';
}

export type Term = 'short' | 'long';

export interface LotUse {
  /** The day the lot was bought. */
  lotDate: string;
  unitsE4: number;
  costMinor: number;
  proceedsMinor: number;
  gainMinor: number;
  term: Term;
}

export interface Sale {
  txnId: string;
  date: string;
  /** "2025-26" for any day from 1 April 2025 to 31 March 2026. */
  fy: string;
  unitsE4: number;
  proceedsMinor: number;
  costMinor: number;
  gainMinor: number;
  lots: LotUse[];
}

export interface Refusal {
  txnId: string;
  date: string;
  unitsE4: number;
  heldE4: number;
  message: string;
}

export interface Lot {
  date: string;
  unitsE4: number;
  costMinor: number;
}

export interface HoldingGains {
  sales: Sale[];
  /** Withdrawals whose units were not recorded: listed, left out of every total. */
  unrecorded: Array<{ txnId: string; date: string; fy: string; proceedsMinor: number }>;
  /** Withdrawals of more units than were held on their day; they use up nothing. */
  refused: Refusal[];
  /** Contributions without units: they are in no lot. */
  contributionsWithoutUnits: number;
  /** What is still held, oldest first. */
  lots: Lot[];
}

export const UNITS_NOT_RECORDED = 'units not recorded';

/** The financial year (April–March) a day falls in, as "2025-26". */
export function financialYear(ymd: string): string {
  const year = Number(ymd.slice(0, 4));
  const start = Number(ymd.slice(5, 7)) >= 4 ? year : year - 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}

/** The day `months` after `ymd`, the day clamped to the month's end (29 Feb + 12 months = 28 Feb). */
export function addMonths(ymd: string, months: number): string {
  const total = Number(ymd.slice(0, 4)) * 12 + Number(ymd.slice(5, 7)) - 1 + months;
  const year = Math.floor(total / 12);
  const month = (total % 12) + 1;
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const day = Math.min(Number(ymd.slice(8, 10)), last);
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}

/** Long term only when sold after the anniversary: a lot sold on it was held exactly the threshold, not more. */
export function termOf(lotDate: string, saleDate: string, thresholdMonths: number | null): Term {
  if (thresholdMonths === null) return 'short';
  return saleDate > addMonths(lotDate, thresholdMonths) ? 'long' : 'short';
}

/** `amount × part ÷ whole`, rounded half away from zero, exact for any paise and units. */
export function share(amountMinor: number, part: number, whole: number): number {
  const num = BigInt(amountMinor) * BigInt(part);
  const den = BigInt(whole);
  const negative = num < 0n;
  const abs = negative ? -num : num;
  const q = (abs * 2n + den) / (2n * den);
  return Number(negative ? -q : q);
}

/** Units as written: up to 4 decimals, no trailing zeros ("50", "12.5", "0.0001"). */
export function unitsText(unitsE4: number): string {
  const whole = Math.trunc(unitsE4 / 10000);
  const frac = Math.abs(unitsE4 % 10000);
  const sign = unitsE4 < 0 && whole === 0 ? '-' : '';
  if (frac === 0) return `${sign}${whole}`;
  return `${sign}${whole}.${String(frac).padStart(4, '0').replace(/0+$/, '')}`;
}

/** Reads "150", "12.5", "0.0001" (commas allowed) to ten-thousandths; null when not a positive number of at most 4 decimals. */
export function readUnits(text: string): number | null {
  const cleaned = text.replace(/[,\s]/g, '');
  const m = /^(\d*)(?:\.(\d{0,4}))?$/.exec(cleaned);
  if (m === null || (m[1] === '' && (m[2] ?? '') === '')) return null;
  const units = Number(m[1] || '0') * 10000 + Number((m[2] ?? '').padEnd(4, '0'));
  return Number.isSafeInteger(units) && units > 0 ? units : null;
}

export function heldRefusal(heldE4: number): string {
  return `only ${unitsText(heldE4)} units are held on that date`;
}

// A day's contributions come before its withdrawals, so units bought and sold the same day can be;
// within each, the order they were given in.
function ordered(moves: readonly UnitMove[]): UnitMove[] {
  const rank = (m: UnitMove) => (m.type === 'investment_out' ? 0 : 1);
  return moves
    .map((m, i) => ({ m, i }))
    .sort((a, b) =>
      a.m.date !== b.m.date ? (a.m.date < b.m.date ? -1 : 1) : rank(a.m) - rank(b.m) || a.i - b.i,
    )
    .map(({ m }) => m);
}

/** A holding's sales worked out first in, first out. */
export function computeGains(moves: readonly UnitMove[], thresholdMonths: number | null): HoldingGains {
  const lots: Lot[] = [];
  const out: HoldingGains = { sales: [], unrecorded: [], refused: [], contributionsWithoutUnits: 0, lots };
  for (const move of ordered(moves)) {
    if (move.type === 'investment_out') {
      if (move.unitsE4 == null) out.contributionsWithoutUnits += 1;
      else lots.push({ date: move.date, unitsE4: move.unitsE4, costMinor: move.amountMinor });
      continue;
    }
    if (move.unitsE4 == null) {
      out.unrecorded.push({
        txnId: move.txnId,
        date: move.date,
        fy: financialYear(move.date),
        proceedsMinor: move.amountMinor,
      });
      continue;
    }
    const heldE4 = lots.reduce((sum, lot) => sum + lot.unitsE4, 0);
    if (move.unitsE4 > heldE4) {
      out.refused.push({
        txnId: move.txnId,
        date: move.date,
        unitsE4: move.unitsE4,
        heldE4,
        message: heldRefusal(heldE4),
      });
      continue;
    }
    out.sales.push(sell(lots, move, thresholdMonths));
  }
  return out;
}

// Uses up the oldest lots for one sale. A lot used whole gives all its cost left; a part of one
// gives its share, so the costs of a lot's parts add up to what it cost. The proceeds are shared
// the same way over the lots used, the last taking what is left.
function sell(lots: Lot[], move: UnitMove, thresholdMonths: number | null): Sale {
  const soldE4 = move.unitsE4 ?? 0;
  let leftE4 = soldE4;
  let proceedsLeft = move.amountMinor;
  const used: LotUse[] = [];
  while (leftE4 > 0) {
    const lot = lots[0]!;
    const takeE4 = Math.min(lot.unitsE4, leftE4);
    const costMinor = takeE4 === lot.unitsE4 ? lot.costMinor : share(lot.costMinor, takeE4, lot.unitsE4);
    leftE4 -= takeE4;
    const proceedsMinor = leftE4 === 0 ? proceedsLeft : share(move.amountMinor, takeE4, soldE4);
    proceedsLeft -= proceedsMinor;
    used.push({
      lotDate: lot.date,
      unitsE4: takeE4,
      costMinor,
      proceedsMinor,
      gainMinor: proceedsMinor - costMinor,
      term: termOf(lot.date, move.date, thresholdMonths),
    });
    lot.unitsE4 -= takeE4;
    lot.costMinor -= costMinor;
    if (lot.unitsE4 === 0) lots.shift();
  }
  const costMinor = used.reduce((sum, u) => sum + u.costMinor, 0);
  return {
    txnId: move.txnId,
    date: move.date,
    fy: financialYear(move.date),
    unitsE4: soldE4,
    proceedsMinor: move.amountMinor,
    costMinor,
    gainMinor: move.amountMinor - costMinor,
    lots: used,
  };
}

/** Units held at the end of `date` (its withdrawals counted), or null for a refusal of a new sale of `unitsE4` that day. */
export function checkSale(
  moves: readonly UnitMove[],
  date: string,
  unitsE4: number,
  exceptTxnId?: string,
): string | null {
  const before = moves.filter((m) => m.date <= date && m.txnId !== exceptTxnId);
  const held = computeGains(before, null).lots.reduce((sum, lot) => sum + lot.unitsE4, 0);
  return unitsE4 > held ? heldRefusal(held) : null;
}

export interface UnitsHeld {
  unitsE4: number;
  costMinor: number;
  /** Paise per unit, rounded; null when no units are held. */
  averageCostMinor: number | null;
}

/** What the lots still held come to. */
export function unitsHeld(lots: readonly Lot[]): UnitsHeld {
  const unitsE4 = lots.reduce((sum, lot) => sum + lot.unitsE4, 0);
  const costMinor = lots.reduce((sum, lot) => sum + lot.costMinor, 0);
  return { unitsE4, costMinor, averageCostMinor: unitsE4 === 0 ? null : share(costMinor, 10000, unitsE4) };
}

/** Paise per unit for an amount and units; null without units. */
export function pricePerUnit(amountMinor: number, unitsE4: number | null): number | null {
  return unitsE4 == null || unitsE4 <= 0 ? null : share(amountMinor, 10000, unitsE4);
}

export interface TermTotals {
  shortMinor: number;
  longMinor: number;
}

/** A sale's gain split by term. */
export function saleTerms(sale: Sale): TermTotals {
  let shortMinor = 0;
  let longMinor = 0;
  for (const lot of sale.lots) {
    if (lot.term === 'long') longMinor += lot.gainMinor;
    else shortMinor += lot.gainMinor;
  }
  return { shortMinor, longMinor };
}

/** "Short", "Long", or "Long and short" when the sale used lots of both. */
export function termText(sale: Sale): string {
  const terms = new Set(sale.lots.map((l) => l.term));
  if (terms.size === 2) return 'Long and short';
  return terms.has('long') ? 'Long' : 'Short';
}

export function lotsText(sale: Sale): string {
  return sale.lots
    .map((l) => `${unitsText(l.unitsE4)} of ${l.lotDate} (${l.term}, cost ${fmtINR(l.costMinor)})`)
    .join('; ');
}

export interface GainsHolding {
  id: string;
  name: string;
  kind: string;
}

export interface NamedSale extends Sale {
  holdingId: string;
  holdingName: string;
  gainClass: GainClass;
}

export interface YearGains {
  fy: string;
  sales: NamedSale[];
  unrecorded: Array<HoldingGains['unrecorded'][number] & { holdingName: string }>;
  refused: Array<Refusal & { holdingName: string }>;
  /** Short and long term per class, only the classes with a sale; sales without units are in none. */
  totals: Array<{ gainClass: GainClass } & TermTotals>;
}

const CLASS_ORDER: readonly GainClass[] = ['equity', 'debt', 'gold_other', 'crypto'];

/** Every holding's sales by financial year, newest year first; each holding by its kind's months. */
export function gainsByYear(
  holdings: readonly GainsHolding[],
  moves: ReadonlyArray<UnitMove & { investmentId: string }>,
  thresholds: GainThresholds,
): YearGains[] {
  const years = new Map<string, YearGains>();
  const year = (fy: string) => {
    let y = years.get(fy);
    if (!y) {
      y = { fy, sales: [], unrecorded: [], refused: [], totals: [] };
      years.set(fy, y);
    }
    return y;
  };
  for (const holding of holdings) {
    const own = moves.filter((m) => m.investmentId === holding.id);
    const gains = computeGains(own, thresholds[holding.kind] ?? null);
    const gainClass = gainClassOf(holding.kind);
    for (const sale of gains.sales)
      year(sale.fy).sales.push({ ...sale, holdingId: holding.id, holdingName: holding.name, gainClass });
    for (const u of gains.unrecorded) year(u.fy).unrecorded.push({ ...u, holdingName: holding.name });
    for (const r of gains.refused)
      year(financialYear(r.date)).refused.push({ ...r, holdingName: holding.name });
  }
  const out = [...years.values()].sort((a, b) => (a.fy < b.fy ? 1 : -1));
  for (const y of out) {
    y.sales.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
    y.totals = CLASS_ORDER.flatMap((gainClass) => {
      const sales = y.sales.filter((s) => s.gainClass === gainClass);
      if (sales.length === 0) return [];
      const t = sales
        .map(saleTerms)
        .reduce(
          (a, b) => ({ shortMinor: a.shortMinor + b.shortMinor, longMinor: a.longMinor + b.longMinor }),
          { shortMinor: 0, longMinor: 0 },
        );
      return [{ gainClass, ...t }];
    });
  }
  return out;
}

const rupees = (minor: number) => {
  const sign = minor < 0 ? '-' : '';
  const abs = Math.abs(minor);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
};

/** One line per lot a sale used, so each line has one term; then the sales without units. */
export function gainsCsvRows(year: YearGains): { header: string[]; rows: string[][] } {
  const header = [
    'financial_year',
    'date',
    'holding',
    'class',
    'units',
    'proceeds_inr',
    'cost_inr',
    'gain_inr',
    'term',
    'lot_date',
  ];
  const rows: string[][] = [];
  for (const sale of year.sales) {
    for (const lot of sale.lots) {
      rows.push([
        year.fy,
        sale.date,
        sale.holdingName,
        GAIN_CLASS_LABELS[sale.gainClass],
        unitsText(lot.unitsE4),
        rupees(lot.proceedsMinor),
        rupees(lot.costMinor),
        rupees(lot.gainMinor),
        lot.term,
        lot.lotDate,
      ]);
    }
  }
  for (const u of year.unrecorded)
    rows.push([
      year.fy,
      u.date,
      u.holdingName,
      '',
      '',
      rupees(u.proceedsMinor),
      '',
      '',
      UNITS_NOT_RECORDED,
      '',
    ]);
  return { header, rows };
}
