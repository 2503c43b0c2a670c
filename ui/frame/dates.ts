// Calendar dates are "YYYY-MM-DD" texts built from the local clock unless a screen asks for UTC.

const pad2 = (n: number) => String(n).padStart(2, '0');

export function formatYmd(year: number, month: number, day: number): string {
  return `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
}

/** Today on the local calendar. */
export function localToday(now: Date = new Date()): string {
  return formatYmd(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

/** Today on the UTC calendar (the Borrow/Lending and To Pay screens). */
export function utcToday(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

/** A calendar month; `month` is 1-based. */
export interface Month {
  year: number;
  month: number;
}

/** The month of the local clock. */
export function currentMonth(now: Date = new Date()): Month {
  return { year: now.getFullYear(), month: now.getMonth() + 1 };
}

/** "YYYY-MM". */
export function monthKey({ year, month }: Month): string {
  return formatYmd(year, month, 1).slice(0, 7);
}

/** Last day (28–31) of a month given as year and 1-based month: day 0 of the next month. */
export function lastDayOfMonth(year: number, month: number): number {
  return new Date(year, month, 0).getDate();
}

/** Steps a month forwards or backwards, wrapping between 12 and 1 and carrying into the year. */
export function stepMonth(year: number, month: number, delta: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + delta;
  return { year: Math.floor(index / 12), month: (((index % 12) + 12) % 12) + 1 };
}

/** "YYYYMMDD-HHmm" of the local clock, for suggested file names. */
export function localStamp(now: Date = new Date()): string {
  return (
    `${now.getFullYear()}${pad2(now.getMonth() + 1)}${pad2(now.getDate())}` +
    `-${pad2(now.getHours())}${pad2(now.getMinutes())}`
  );
}

export const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
] as const;

/** "Jan" … "Dec". */
export const SHORT_MONTH_NAMES = MONTH_NAMES.map((name) => name.slice(0, 3));

/** "March 2026" from a year and a 1-based month. */
export function monthLabel(year: number, month: number): string {
  return `${MONTH_NAMES[month - 1]} ${year}`;
}

/** "2025-03-05" as "05 Mar 25"; text that is not three non-zero numbers stays as it is. */
export function shortDate(text: string): string {
  const parts = text.split('-');
  if (parts.length !== 3 || !parts.every((p) => /^\d+$/.test(p) && Number(p) > 0)) return text;
  const [year = '', month = '', day = ''] = parts;
  const mon = SHORT_MONTH_NAMES[Number(month) - 1];
  if (!mon) return text;
  return `${day.padStart(2, '0').slice(-2)} ${mon} ${year.padStart(2, '0').slice(-2)}`;
}
