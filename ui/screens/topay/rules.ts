// The To Pay checklist's rules, apart from storage and components.
import { formatYmd, lastDayOfMonth, stepMonth, type Month } from '../../frame/dates';
import { readAmount, type Read } from '../../frame/money';
import type { SourceKind } from '../../frame/tables/toPay';

/** Adds `delta` months, carrying into the year in both directions. */
export function shiftMonth(year: number, month: number, delta: number): Month {
  return stepMonth(year, month, delta);
}

/** The month of a "YYYY-MM" text. */
export function parseMonthKey(key: string): Month {
  const [year = '', month = ''] = key.split('-');
  return { year: Number(year), month: Number(month) };
}

/**
 * The same day in another month, clamped to that month's last day (the 31st into April is the
 * 30th, into February the 28th or 29th); no date stays no date.
 */
export function moveDueDate(dueDate: string | null, to: Month): string | null {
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
export function readToPayAmount(text: string): Read<number> {
  return readAmount(text, { blank: 0, sign: 'notNegative', refusal: 'Enter a valid amount.' });
}

/** The "Add from" choice ("custom", "card:{account id}" or "loan:{loan id}") as a source. */
export function sourceOf(choice: string): { kind: SourceKind; id: string | null } {
  const colon = choice.indexOf(':');
  const kind = colon < 0 ? choice : choice.slice(0, colon);
  if ((kind === 'card' || kind === 'loan') && colon < choice.length - 1)
    return { kind, id: choice.slice(colon + 1) };
  return { kind: 'custom', id: null };
}
