// How rules read and what the forms turn into: pure functions, no I/O.
import { formatYmd } from '../../frame/dates';
import { fmtINR, parseMoneyInput } from '../../frame/money';
import type { Frequency, Recurrence, RecurrenceTemplate } from '../../frame/tables/recurrence';
import type { RecurrenceArgs } from './engine';

export const FREQUENCIES: ReadonlyArray<{ value: Frequency; label: string }> = [
  { value: 'daily', label: 'Daily' },
  { value: 'weekly', label: 'Weekly' },
  { value: 'monthly', label: 'Monthly' },
  { value: 'quarterly', label: 'Quarterly' },
  { value: 'yearly', label: 'Yearly' },
];

export const TEMPLATE_TYPES: ReadonlyArray<{ value: string; label: string }> = [
  { value: 'expense', label: 'Expense' },
  { value: 'income', label: 'Income' },
  { value: 'investment_out', label: 'Invest' },
  { value: 'investment_in', label: 'Withdraw' },
  { value: 'transfer', label: 'Transfer' },
];

/** Monday 1 … Sunday 64, in the order the toggles show. */
export const WEEKDAYS: ReadonlyArray<{ bit: number; label: string }> = [
  { bit: 1, label: 'Mon' },
  { bit: 2, label: 'Tue' },
  { bit: 4, label: 'Wed' },
  { bit: 8, label: 'Thu' },
  { bit: 16, label: 'Fri' },
  { bit: 32, label: 'Sat' },
  { bit: 64, label: 'Sun' },
];

export const UPCOMING_DAYS = 30;
/** How far back an unpaid occurrence stays on the panel, as overdue. */
export const OVERDUE_DAYS = 30;
/** Occurrences asked per rule for the Upcoming panel, and for a rule's preview. */
export const UPCOMING_PER_RULE = 12;
export const PREVIEW_COUNT = 3;
export const NOTES_MAX = 120;

/** Frequencies that fall on a day of the month. */
export const usesDayOfMonth = (f: Frequency): boolean =>
  f === 'monthly' || f === 'quarterly' || f === 'yearly';

/** The rule part of a row as the engine commands take it. */
export function ruleArgs(row: Recurrence): RecurrenceArgs {
  return {
    frequency: row.frequency,
    interval: row.interval,
    startDate: row.startDate,
    endDate: row.endDate ?? null,
    dayOfMonth: row.dayOfMonth ?? null,
    weekdayMask: row.weekdayMask ?? 0,
  };
}

/** "1st", "2nd", "3rd", "4th", "11th", "21st", "112th". */
export function ordinal(n: number): string {
  const lastTwo = n % 100;
  if (lastTwo >= 11 && lastTwo <= 13) return `${n}th`;
  const suffix = { 1: 'st', 2: 'nd', 3: 'rd' }[n % 10] ?? 'th';
  return `${n}${suffix}`;
}

const PERIOD: Record<Frequency, { plural: string; single: string }> = {
  daily: { plural: 'days', single: 'Every day' },
  weekly: { plural: 'weeks', single: 'Weekly' },
  monthly: { plural: 'months', single: 'Monthly' },
  quarterly: { plural: 'quarters', single: 'Quarterly' },
  yearly: { plural: 'years', single: 'Yearly' },
};

/** The day names a weekday mask selects, Monday first. */
export const weekdayNames = (mask: number): string[] =>
  WEEKDAYS.filter((d) => (mask & d.bit) !== 0).map((d) => d.label);

/** How a rule reads: "Monthly on the 5th", "Every 2 weeks on Mon/Thu", "Every day". */
export function ruleTitle(row: Recurrence): string {
  const period = PERIOD[row.frequency];
  const base = row.interval > 1 ? `Every ${row.interval} ${period.plural}` : period.single;
  if (row.frequency === 'daily') return base;
  if (row.frequency === 'weekly') {
    const days = weekdayNames(row.weekdayMask ?? 0);
    return days.length > 0 ? `${base} on ${days.join('/')}` : base;
  }
  const day = row.dayOfMonth ?? Number(row.startDate.slice(8, 10));
  return `${base} on the ${ordinal(day)}`;
}

/** Notes when not blank, else the frequency with a capital first letter. */
export function occurrenceLabel(row: Recurrence): string {
  const notes = row.templateNotes?.trim();
  if (notes) return row.templateNotes as string;
  return row.frequency.charAt(0).toUpperCase() + row.frequency.slice(1);
}

/** Account, amount and type are all set, so an occurrence can be booked in one click. */
export function templateComplete(row: Recurrence): boolean {
  return row.templateAccountId !== null && row.templateAmountMinor !== null && row.templateType !== null;
}

/** The panel's amount: "+" for money in, nothing for a transfer, "−" otherwise; null without a template. */
export function upcomingAmount(row: Recurrence): string | null {
  if (!templateComplete(row)) return null;
  const type = row.templateType;
  const sign = type === 'income' || type === 'investment_in' ? '+' : type === 'transfer' ? '' : '\u2212';
  return `${sign}${fmtINR(row.templateAmountMinor as number)}`;
}

export const occurrenceKey = (recurrenceId: string, date: string): string => `${recurrenceId}|${date}`;

export interface UpcomingItem {
  rule: Recurrence;
  date: string;
  key: string;
}

/**
 * The occurrences up to and including the horizon, by date; items of one date keep the rules'
 * order. `dates[i]` are the dates of `rules[i]`.
 */
export function upcomingItems(
  rules: ReadonlyArray<Recurrence>,
  dates: ReadonlyArray<ReadonlyArray<string>>,
  horizon: string,
  paid: ReadonlySet<string>,
  /** With it: only the occurrences on or after this date. */
  first = '',
): UpcomingItem[] {
  const items: UpcomingItem[] = [];
  rules.forEach((rule, i) => {
    for (const date of dates[i] ?? []) {
      if (date > horizon || date < first) continue;
      const key = occurrenceKey(rule.id, date);
      if (!paid.has(key)) items.push({ rule, date, key });
    }
  });
  // Stable, so one date keeps the rules' order.
  return items.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/** A "YYYY-MM-DD" date moved by whole days on the calendar. */
export function addDays(ymd: string, days: number): string {
  const [y, m, d] = ymd.split('-').map(Number) as [number, number, number];
  const date = new Date(y, m - 1, d + days);
  return formatYmd(date.getFullYear(), date.getMonth() + 1, date.getDate());
}

/** A rule's preview: the heading and the line under it. */
export function preview(dates: ReadonlyArray<string>): { heading: string; rest: string | null } {
  const [first, second, third] = dates;
  if (first === undefined) return { heading: 'Coming up', rest: '—' };
  if (second === undefined) return { heading: `Next: ${first}`, rest: null };
  return { heading: `Next: ${first}`, rest: `then ${[second, third].filter(Boolean).join(' · ')}` };
}

/** The line under a rule's amount: type, category, and the account it books into or from. */
export function templateLine(
  row: Recurrence,
  categoryName: string | undefined,
  accountText: string | undefined,
): string {
  const type = row.templateType ?? 'expense';
  const parts = [type];
  if (categoryName !== undefined) parts.push(categoryName);
  if (accountText !== undefined) parts.push(`${type === 'income' ? 'into' : 'from'} ${accountText}`);
  return parts.join(' · ');
}

/** "Every" as typed: empty or 0 means 1. */
export const readInterval = (text: string): number => Number(text) || 1;

/** "Day of month" as typed, for the frequencies that use it: empty or 0 means none. */
export const readDayOfMonth = (frequency: Frequency, text: string): number | null =>
  usesDayOfMonth(frequency) ? Number(text) || null : null;

export interface TemplateInput {
  accountId: string;
  categoryId: string;
  amount: string;
  type: string;
  transferAccountId: string;
  notes: string;
}

/**
 * The template columns of a form ('' = none). Account and category stay even without an amount;
 * the type and destination only count with one. Throws `Couldn't parse "…"` for a bad amount.
 */
export function templateFields(input: TemplateInput): RecurrenceTemplate {
  const amount = input.amount.trim() === '' ? null : parseMoneyInput(input.amount);
  const hasAmount = amount !== null;
  const notes = input.notes.trim();
  return {
    templateAccountId: input.accountId || null,
    templateCategoryId: input.categoryId || null,
    templateAmountMinor: amount,
    templateType: hasAmount ? input.type : null,
    templateTransferAccountId:
      hasAmount && input.type === 'transfer' && input.transferAccountId ? input.transferAccountId : null,
    templateNotes: notes === '' ? null : notes,
  };
}

/** An amount in paise as a plain rupee number for an edit field: "5000", "1234.5"; '' for none. */
export const amountFieldText = (minor: number | null): string => (minor === null ? '' : String(minor / 100));

/** The transfer message when marking paid cannot know where the money goes; null when it can. */
export function transferWithoutDestination(row: Recurrence): string | null {
  if (row.templateType !== 'transfer' || row.templateTransferAccountId) return null;
  return `"${occurrenceLabel(row)}" is a transfer but has no destination account. Edit its template and pick where the money goes.`;
}

/** The add form as typed. */
export interface AddFormState extends TemplateInput {
  frequency: Frequency;
  every: string;
  dayOfMonth: string;
  weekdayMask: number;
  startDate: string;
  endDate: string;
}

/** The rule and template the add form asks for; throws for an amount that is not a number. */
export function readAddForm(form: AddFormState): { rule: RecurrenceArgs; template: RecurrenceTemplate } {
  const endDate = form.endDate.trim();
  const rule: RecurrenceArgs = {
    frequency: form.frequency,
    interval: readInterval(form.every),
    startDate: form.startDate,
    endDate: endDate === '' ? null : endDate,
    dayOfMonth: readDayOfMonth(form.frequency, form.dayOfMonth),
    weekdayMask: form.frequency === 'weekly' ? form.weekdayMask : 0,
  };
  return { rule, template: templateFields(form) };
}

/**
 * The accounts a template may pick: the live ones, plus `keep` when it is archived (so a rule
 * that already books on it shows what it has), without `exclude`.
 */
export function accountChoices<A extends { id: string; archived: number }>(
  accounts: ReadonlyArray<A>,
  keep: string | null = null,
  exclude: string | null = null,
): A[] {
  return accounts.filter((a) => a.id !== exclude && (a.archived === 0 || a.id === keep));
}

/** Categories as the template offers them: by name alone, ignoring case. */
export function categoriesByName<C extends { name: string }>(categories: ReadonlyArray<C>): C[] {
  return [...categories].sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' }));
}
