// The To Pay checklist's rules, apart from storage and components.
import { formatYmd, lastDayOfMonth, stepMonth } from '../../frame/dates';
import { cleanAmountText, readDecimal, rupeesToPaise } from '../../frame/money';
import type { SourceKind } from '../../frame/tables/toPay';

export interface YearMonth {
  year: number;
  /** 1–12. */
  month: number;
}

/** Adds `delta` months, carrying into the year in both directions. */
export function shiftMonth(year: number, month: number, delta: number): YearMonth {
  return stepMonth(year, month, delta);
}

/** "YYYY-MM" of a month. */
export function monthKey({ year, month }: YearMonth): string {
  return formatYmd(year, month, 1).slice(0, 7);
}

/** The month of a "YYYY-MM" text. */
export function parseMonthKey(key: string): YearMonth {
  const [year = '', month = ''] = key.split('-');
  return { year: Number(year), month: Number(month) };
}

/**
 * The same day in another month, clamped to that month's last day (the 31st into April is the
 * 30th, into February the 28th or 29th); no date stays no date.
 */
export function moveDueDate(dueDate: string | null, to: YearMonth): string | null {
  if (dueDate === null) return null;
  const day = Number(dueDate.slice(8, 10));
  return formatYmd(to.year, to.month, Math.min(day, lastDayOfMonth(to.year, to.month)));
}

export interface Totals {
  due: number;
  paid: number;
  left: number;
}

/** Due is every amount, paid the ticked ones, left what remains. */
export function toPayTotals(items: ReadonlyArray<{ amountMinor: number; paid: number }>): Totals {
  let due = 0;
  let paid = 0;
  for (const item of items) {
    due += item.amountMinor;
    if (item.paid === 1) paid += item.amountMinor;
  }
  return { due, paid, left: due - paid };
}

/** Unticked and due before today (by the UTC date). */
export function isOverdue(item: { paid: number; dueDate: string | null }, today: string): boolean {
  return item.paid !== 1 && item.dueDate !== null && item.dueDate < today;
}

/** Typed rupees to paise: empty reads as 0; a negative or unreadable amount is refused. */
export function readToPayAmount(text: string): number {
  const cleaned = cleanAmountText(text);
  const value = cleaned === '' ? 0 : readDecimal(cleaned);
  if (!Number.isFinite(value) || value < 0) throw new Error('Enter a valid amount.');
  return rupeesToPaise(value);
}

/** The "Add from" choice ("custom", "card:{account id}" or "loan:{loan id}") as a source. */
export function sourceOf(choice: string): { kind: SourceKind; id: string | null } {
  const colon = choice.indexOf(':');
  const kind = colon < 0 ? choice : choice.slice(0, colon);
  if ((kind === 'card' || kind === 'loan') && colon < choice.length - 1)
    return { kind, id: choice.slice(colon + 1) };
  return { kind: 'custom', id: null };
}
