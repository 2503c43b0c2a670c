// The day forms bank statements write, read into "YYYY-MM-DD". A day such as 05/04/2026 reads
// either way, so the order of day and month is the caller's, asked once per file when it matters.

import { MONTH_NAMES, SHORT_MONTH_NAMES } from '../../../frame/dates';

export type DateOrder = 'dmy' | 'mdy';

export type DateResult = { ok: true; date: string } | { ok: false; reason: string };

const ISO_LOOSE = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/;
const NUMERIC = /^(\d{1,2})([/.-])(\d{1,2})\2(\d{4}|\d{2})$/;
const NAMED = /^(\d{1,2})[\s/-]*([A-Za-z]{3,9})\.?[\s/,-]*(\d{4}|\d{2})$/;
// Some exports put the time of day after the date; the day is all a transaction keeps.
const TIME = /[\sT]+\d{1,2}:\d{2}(:\d{2})?(\s*[AaPp][Mm])?$/;

const pad = (n: number) => String(n).padStart(2, '0');

function daysIn(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function fullYear(text: string): number {
  const n = Number(text);
  return text.length === 2 ? 2000 + n : n;
}

/** "Apr", "April", "Sept" and "SEPTEMBER" name a month; a mere start such as "Aprx" does not. */
function monthOf(name: string): number | undefined {
  const lower = name.toLowerCase();
  if (lower.length < 3) return undefined;
  const index = MONTH_NAMES.findIndex((full) => full.toLowerCase().startsWith(lower));
  return index < 0 ? undefined : index + 1;
}

const badDate = (raw: string): DateResult => ({
  ok: false,
  reason: `bad date "${raw}"; expected YYYY-MM-DD`,
});

const NO_SUCH_DAY = '; no such day';

function build(raw: string, year: number, month: number, day: number): DateResult {
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) {
    return { ok: false, reason: `bad date "${raw}"${NO_SUCH_DAY}` };
  }
  return { ok: true, date: `${year}-${pad(month)}-${pad(day)}` };
}

/** One cell as a calendar day; every form, "YYYY-MM-DD" too, must name a day that exists. */
export function parseDate(raw: string, order: DateOrder = 'dmy'): DateResult {
  const text = raw.trim().replace(TIME, '');
  let m = ISO_LOOSE.exec(text);
  if (m) return build(raw, Number(m[1]), Number(m[2]), Number(m[3]));
  m = NUMERIC.exec(text);
  if (m) {
    const [first, second] = [Number(m[1]), Number(m[3])];
    const [day, month] = order === 'dmy' ? [first, second] : [second, first];
    return build(raw, fullYear(m[4] ?? ''), month, day);
  }
  m = NAMED.exec(text);
  if (m) {
    const month = monthOf(m[2] ?? '');
    if (month === undefined) return badDate(raw);
    return build(raw, fullYear(m[3] ?? ''), month, Number(m[1]));
  }
  return badDate(raw);
}

/** The two leading numbers of a cell written as dd/mm/yy(yy) or mm/dd/yy(yy); null for other forms. */
function leadingPair(raw: string): [number, number] | null {
  const m = NUMERIC.exec(raw.trim().replace(TIME, ''));
  return m ? [Number(m[1]), Number(m[3])] : null;
}

/** Whether `raw` is written as a day in either order. */
export function looksLikeDate(raw: string): boolean {
  // A day written as one but missing from the calendar (31/02) is still the table's row, to be
  // listed invalid, not skipped with the footer.
  const shaped = (r: DateResult) => r.ok || r.reason.endsWith(NO_SUCH_DAY);
  return shaped(parseDate(raw, 'dmy')) || shaped(parseDate(raw, 'mdy'));
}

/**
 * The order a column's values must be read in: decided by any value whose first or second number
 * is above 12; "ask" when every value reads both ways and at least one reads as two different days.
 */
export function detectDateOrder(values: Iterable<string>): DateOrder | 'ask' {
  let twoWays = false;
  for (const value of values) {
    const pair = leadingPair(value);
    if (!pair) continue;
    const [first, second] = pair;
    if (first > 12 && second <= 12) return 'dmy';
    if (second > 12 && first <= 12) return 'mdy';
    if (first !== second) twoWays = true;
  }
  return twoWays ? 'ask' : 'dmy';
}

/** Up to `count` values that read as two different days, for the question of which order is meant. */
export function ambiguousExamples(values: Iterable<string>, count = 2): string[] {
  const out: string[] = [];
  for (const value of values) {
    const pair = leadingPair(value);
    if (pair && pair[0] !== pair[1] && !out.includes(value.trim())) out.push(value.trim());
    if (out.length === count) break;
  }
  return out;
}

/** "2026-04-05" as "5 Apr 2026", the way the question shows a reading to the user. */
export function readableDate(iso: string): string {
  const [y, m, d] = iso.split('-').map(Number);
  return `${d} ${SHORT_MONTH_NAMES[(m ?? 1) - 1] ?? '?'} ${y}`;
}
