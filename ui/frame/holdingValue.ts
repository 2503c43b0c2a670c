// A holding's value on a day, the one rule net worth, the Investments pages and the yearly rate
// share: the last value typed on or before that day, plus what was put in less what was taken out
// after it, up to that day. Money put in after a value was typed is in the holding, not gone.
// A holding with no value typed on or before the day has no value on it (net worth then counts
// what was put in).
import { localToday, SHORT_MONTH_NAMES } from './dates';
import { getDb } from './db';
import { fmtINR } from './money';

export interface ValuedHolding {
  currentValueMinor: number;
  /** When the value was last typed (ms); null when it never was. */
  valueUpdatedAt: number | null;
}

/** What was put in less what was taken out on one day (or one row of it). */
export interface DatedMove {
  date: string;
  netMinor: number;
}

export interface HoldingValue {
  valueMinor: number;
  typedMinor: number;
  /** The local day the value was typed. */
  typedDate: string;
  /** Put in less taken out after the typed day, up to the day asked. */
  sinceMinor: number;
  /** The day the figure stands on: the typed day, or the last day money moved after it. */
  date: string;
}

/**
 * The last value typed and its local day. A typed 0 is a value (a holding sold off); a value
 * without a stamp came from elsewhere and counts as typed today; 0 without one was never typed.
 */
export function typedValue(
  holding: ValuedHolding,
  today: string,
): { valueMinor: number; date: string } | null {
  if (holding.valueUpdatedAt !== null)
    return { valueMinor: holding.currentValueMinor, date: localToday(new Date(holding.valueUpdatedAt)) };
  return holding.currentValueMinor !== 0 ? { valueMinor: holding.currentValueMinor, date: today } : null;
}

/** The holding's value on `day` from its moves (any that reach past the typed day); null when none was typed by then. */
export function holdingValueOn(
  holding: ValuedHolding,
  moves: readonly DatedMove[],
  day: string,
  today: string,
): HoldingValue | null {
  const typed = typedValue(holding, today);
  if (typed === null || typed.date > day) return null;
  let sinceMinor = 0;
  let date = typed.date;
  for (const move of moves) {
    if (move.date <= typed.date || move.date > day) continue;
    sinceMinor += move.netMinor;
    if (move.date > date) date = move.date;
  }
  return {
    valueMinor: typed.valueMinor + sinceMinor,
    typedMinor: typed.valueMinor,
    typedDate: typed.date,
    sinceMinor,
    date,
  };
}

/** A holding's linked rows as moves: contributions in, withdrawals out, deleted rows and other types left out. */
export function movesOfRows(
  rows: ReadonlyArray<{ date: string; type: string; amountMinor: number; deletedAt?: number | null }>,
): DatedMove[] {
  return rows.flatMap((row) => {
    if (row.deletedAt != null) return [];
    if (row.type === 'investment_out') return [{ date: row.date, netMinor: row.amountMinor }];
    if (row.type === 'investment_in') return [{ date: row.date, netMinor: -row.amountMinor }];
    return [];
  });
}

/** "1 Oct", with the year when it is not the year of `day`. */
function typedDay(ymd: string, day: string): string {
  const text = `${Number(ymd.slice(8, 10))} ${SHORT_MONTH_NAMES[Number(ymd.slice(5, 7)) - 1] ?? ''}`;
  return ymd.slice(0, 4) === day.slice(0, 4) ? text : `${text} ${ymd.slice(0, 4)}`;
}

/**
 * How the figure was reached, when money moved since the value was typed: "₹50,000 typed on
 * 1 Oct + ₹10,000 put in since" or "… − ₹5,000 taken out since"; null when it is the typed value.
 */
export function holdingValueText(value: HoldingValue, day: string): string | null {
  if (value.sinceMinor === 0) return null;
  const typed = `${fmtINR(value.typedMinor)} typed on ${typedDay(value.typedDate, day)}`;
  return value.sinceMinor > 0
    ? `${typed} + ${fmtINR(value.sinceMinor)} put in since`
    : `${typed} \u2212 ${fmtINR(-value.sinceMinor)} taken out since`;
}

// Each holding's moves from about its typed day on, a day's rows summed: the day before the stamp's
// UTC day, so every local day the stamp can fall on is covered; the page keeps those after it.
// Holding by holding (CROSS JOIN keeps that order), each a range of the holdings' flow index from
// that day on, read without fetching a row; the rows' book is named with a unary plus so the
// planner does not walk the book's rows instead.
export const MOVES_SINCE_VALUE_SQL = `SELECT t.investment_id AS investmentId, t.date,
       SUM(CASE t.type WHEN 'investment_out' THEN t.amount_minor ELSE -t.amount_minor END) AS netMinor
  FROM investment i CROSS JOIN transaction_ t ON t.investment_id = i.id
 WHERE i.book_id = $1 AND i.deleted_at IS NULL AND i.value_updated_at IS NOT NULL
   AND t.type IN ('investment_out', 'investment_in') AND +t.book_id = $1 AND t.deleted_at IS NULL
   AND t.date >= date(i.value_updated_at / 1000 - 86400, 'unixepoch')
 GROUP BY t.investment_id, t.date`;

/** The book's holdings' moves around and after their typed days, by holding. */
export async function movesSinceValue(bookId: string): Promise<Map<string, DatedMove[]>> {
  const db = await getDb();
  const rows = await db.select<{ investmentId: string; date: string; netMinor: number }>(
    MOVES_SINCE_VALUE_SQL,
    [bookId],
  );
  const out = new Map<string, DatedMove[]>();
  for (const row of rows) {
    const move = { date: row.date, netMinor: row.netMinor };
    const list = out.get(row.investmentId);
    if (list) list.push(move);
    else out.set(row.investmentId, [move]);
  }
  return out;
}
