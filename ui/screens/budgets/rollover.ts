// A budgeted category's months: the amount in force, what carries in from the month before, what
// was spent and what is left. Pure: the caller reads the changes and the spending.
import { stepMonth } from '../../frame/dates';

/** One change of a category's budget: `amountMinor` from `month` on; null = no budget from then. */
export interface BudgetChange {
  /** "YYYY-MM". */
  month: string;
  amountMinor: number | null;
  /** Of two changes for one month the one written later wins. */
  updatedAt: number;
}

export interface BudgetMonth {
  month: string;
  budgetedMinor: number;
  /** What the month before left (negative: its overspend); 0 without rollover. */
  carriedMinor: number;
  spentMinor: number;
  /** Budgeted + carried − spent; below 0 the month is over. */
  availableMinor: number;
}

/** "YYYY-MM" one month on. */
export function nextMonth(key: string): string {
  const { year, month } = stepMonth(Number(key.slice(0, 4)), Number(key.slice(5, 7)), 1);
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}`;
}

/** "YYYY-MM" one month back. */
export function previousMonth(key: string): string {
  const { year, month } = stepMonth(Number(key.slice(0, 4)), Number(key.slice(5, 7)), -1);
  return `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}`;
}

/**
 * The first month of the unbroken run of budgeted months that ends with `month`: what a rollover
 * carries into `month` comes from there on. Null when no budget is in force in `month`.
 */
export function runStart(changes: ReadonlyArray<BudgetChange>, month: string): string | null {
  if (budgetInForce(changes, month) === null) return null;
  let start = month;
  for (let m = previousMonth(start); budgetInForce(changes, m) !== null; m = previousMonth(m)) start = m;
  return start;
}

/** The changes by month, a later write replacing an earlier one for the same month. */
function byMonth(changes: ReadonlyArray<BudgetChange>): Map<string, BudgetChange> {
  const out = new Map<string, BudgetChange>();
  for (const change of changes) {
    const held = out.get(change.month);
    if (!held || change.updatedAt >= held.updatedAt) out.set(change.month, change);
  }
  return out;
}

/** The amount in force in `month`: the latest change at or before it; null when none or removed. */
export function budgetInForce(changes: ReadonlyArray<BudgetChange>, month: string): number | null {
  let at = '';
  let amount: number | null = null;
  for (const change of byMonth(changes).values()) {
    if (change.month <= month && change.month > at) {
      at = change.month;
      amount = change.amountMinor;
    }
  }
  return amount;
}

/** The month the budget in force in `month` was set from ("Every month from …"); null when none. */
export function inForceSince(changes: ReadonlyArray<BudgetChange>, month: string): string | null {
  let at: string | null = null;
  for (const change of byMonth(changes).values()) {
    if (change.month <= month && (at === null || change.month > at)) at = change.month;
  }
  return at !== null && budgetInForce(changes, month) !== null ? at : null;
}

/**
 * Each asked-for month ("YYYY-MM", any order) with its figures, or null where no budget is in
 * force. With rollover a month's available (surplus or overspend) carries into the next; a month
 * without a budget ends the run, and the next budgeted month starts afresh.
 */
export function budgetMonths(
  changes: ReadonlyArray<BudgetChange>,
  spent: ReadonlyMap<string, number>,
  rollover: boolean,
  months: ReadonlyArray<string>,
): Array<BudgetMonth | null> {
  const wanted = new Set(months);
  const found = new Map<string, BudgetMonth>();
  const starts = [...byMonth(changes).keys()].sort();
  const last = [...wanted].sort().at(-1);
  const first = starts[0];
  if (first !== undefined && last !== undefined) {
    let carry = 0;
    for (let m = first; m <= last; m = nextMonth(m)) {
      const budgeted = budgetInForce(changes, m);
      if (budgeted === null) {
        carry = 0;
        continue;
      }
      const spentMinor = spent.get(m) ?? 0;
      const carriedMinor = rollover ? carry : 0;
      const availableMinor = budgeted + carriedMinor - spentMinor;
      if (wanted.has(m))
        found.set(m, { month: m, budgetedMinor: budgeted, carriedMinor, spentMinor, availableMinor });
      carry = availableMinor;
    }
  }
  return months.map((m) => found.get(m) ?? null);
}
