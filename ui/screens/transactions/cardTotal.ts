// A "monthly card total" is an ordinary expense recognised by the prefix of its notes. The form
// keeps its date on the last day of the month and its notes naming that month.
import { formatYmd, lastDayOfMonth, MONTH_NAMES } from '../../frame/dates';

export const CARD_TOTAL_PREFIX = 'Monthly card total:';

const YMD = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTH_LABEL = new RegExp(`^(${MONTH_NAMES.join('|')}) \\d{4}$`);

function splitDate(date: string): { year: number; month: number; day: number } | null {
  const m = YMD.exec(date);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > lastDayOfMonth(year, month)) return null;
  return { year, month, day };
}

export function isCardTotal(notes: string | null | undefined): boolean {
  return (notes ?? '').trim().startsWith(CARD_TOTAL_PREFIX);
}

/** "April 2026" for any date in April 2026; null for a date that does not read. */
export function monthLabel(date: string): string | null {
  const parts = splitDate(date);
  return parts ? `${MONTH_NAMES[parts.month - 1]} ${parts.year}` : null;
}

/**
 * What the user wrote after the prefix and the month. A remainder that is only a month label
 * (a note written without a " · " part) counts as empty, so a stale month never turns into
 * the user's own words.
 */
export function userPart(notes: string): string {
  let rest = notes.trim().slice(CARD_TOTAL_PREFIX.length).trim();
  const dot = rest.indexOf('·');
  if (dot >= 0) return rest.slice(dot + 1).replace(/^\s+/, '');
  if (MONTH_LABEL.test(rest)) rest = '';
  return rest;
}

/** The date moved to the last day of its month; an unreadable date becomes today's month end. */
export function pinToMonthEnd(date: string, today: string): string {
  const parts = splitDate(date) ?? splitDate(today);
  if (!parts) return date;
  return formatYmd(parts.year, parts.month, lastDayOfMonth(parts.year, parts.month));
}

function cardNotes(date: string, user: string): string {
  const label = monthLabel(date) ?? '';
  return `${CARD_TOTAL_PREFIX} ${label}${user ? ` · ${user}` : ''}`;
}

export interface CardFields {
  date: string;
  notes: string;
}

/** Ticking the box: month-end date, notes naming the month and keeping the user's words. */
export function tickCardTotal({ date, notes }: CardFields, today: string): CardFields {
  const pinned = pinToMonthEnd(date, today);
  const user = isCardTotal(notes) ? userPart(notes) : notes.trim();
  return { date: pinned, notes: cardNotes(pinned, user) };
}

/** Unticking: a card-total note gives back the user's words; any other note stays. */
export function untickCardTotal(notes: string): string {
  return isCardTotal(notes) ? userPart(notes) : notes;
}

/** After a date change while ticked: pin the date, and rename the month in the notes if needed. */
export function followDate({ date, notes }: CardFields, today: string): CardFields {
  const pinned = pinToMonthEnd(date, today);
  const expected = `${CARD_TOTAL_PREFIX} ${monthLabel(pinned) ?? ''}`;
  if (notes.trim().startsWith(expected)) return { date: pinned, notes };
  const user = isCardTotal(notes) ? userPart(notes) : notes.trim();
  return { date: pinned, notes: cardNotes(pinned, user) };
}
