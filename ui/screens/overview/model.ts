// The Overview's rules that need no database: months and the chart's range, the cash-flow fill,
// the month summary's net, the tiles' chips, the coming-up projection and how panel rows read.
import {
  formatYmd,
  lastDayOfMonth,
  monthKey,
  monthLabel,
  SHORT_MONTH_NAMES,
  stepMonth,
  type Month,
} from '../../frame/dates';
import { fmtINR } from '../../frame/money';
import { halfUpPercent } from '../../frame/percent';

export type Tone = 'default' | 'positive' | 'warn';

export interface ChipText {
  text: string;
  tone: Tone;
}

/** "March 2026". */
export function monthTitle({ year, month }: Month): string {
  return monthLabel(year, month);
}

/** The first and last calendar day of a month. */
export function monthBounds({ year, month }: Month): { first: string; last: string } {
  return { first: formatYmd(year, month, 1), last: formatYmd(year, month, lastDayOfMonth(year, month)) };
}

export const CHART_MONTHS = 12;

/** The chart's range: the twelve months that end with the chosen one. */
export function chartRange(chosen: Month): { from: Month; to: Month } {
  return { from: stepMonth(chosen.year, chosen.month, -(CHART_MONTHS - 1)), to: chosen };
}

export interface MonthSums {
  incomeMinor: number;
  expenseMinor: number;
  investmentOutMinor: number;
  investmentInMinor: number;
  emiMinor: number;
}

export interface MonthSummary extends MonthSums {
  /** The book's active fixed-EMI loans' instalments, whatever the month. */
  scheduledEmiMinor: number;
  netMinor: number;
}

/** What the month kept: money in less money out; transfers count nowhere. */
export function summarize(sums: MonthSums, scheduledEmiMinor: number): MonthSummary {
  const netMinor = sums.incomeMinor - sums.expenseMinor - sums.investmentOutMinor + sums.investmentInMinor;
  return { ...sums, scheduledEmiMinor, netMinor };
}

export interface CashFlowPoint {
  yearMonth: string;
  incomeMinor: number;
  expenseMinor: number;
  investmentOutMinor: number;
}

/** One point per month of the range, in order; a month without a row is all zeros. */
export function fillCashFlow(rows: readonly CashFlowPoint[], from: Month, to: Month): CashFlowPoint[] {
  const byMonth = new Map(rows.map((r) => [r.yearMonth, r]));
  const points: CashFlowPoint[] = [];
  const last = to.year * 12 + to.month;
  for (let m = from; m.year * 12 + m.month <= last; m = stepMonth(m.year, m.month, 1)) {
    const key = monthKey(m);
    const row = byMonth.get(key);
    points.push({
      yearMonth: key,
      incomeMinor: row?.incomeMinor ?? 0,
      expenseMinor: row?.expenseMinor ?? 0,
      investmentOutMinor: row?.investmentOutMinor ?? 0,
    });
  }
  return points;
}

/** The "EMI this month" tile's chip: how much of the scheduled instalments this month paid. */
export function emiChip({ emiMinor, scheduledEmiMinor }: MonthSummary): ChipText {
  if (scheduledEmiMinor === 0) return { text: 'no loans', tone: 'default' };
  if (emiMinor >= scheduledEmiMinor) return { text: 'all paid', tone: 'positive' };
  if (emiMinor > 0) return { text: `${fmtINR(emiMinor)} paid`, tone: 'warn' };
  return { text: 'due', tone: 'warn' };
}

/** "from 1 person", "to 3 people". */
export function peopleText(preposition: 'from' | 'to', count: number): string {
  return `${preposition} ${count} ${count === 1 ? 'person' : 'people'}`;
}

// ---- coming up ----

export interface Ymd {
  year: number;
  month: number;
  day: number;
}

/** The local calendar date of a clock reading. */
export function localYmd(now: Date): Ymd {
  return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

/** `days` after a date, as "YYYY-MM-DD"; the local calendar carries months and years. */
export function addDays({ year, month, day }: Ymd, days: number): string {
  const d = new Date(year, month - 1, day + days);
  return formatYmd(d.getFullYear(), d.getMonth() + 1, d.getDate());
}

/**
 * The next monthly occurrence on `dayOfMonth` from `today` on, the day clamped to the month's
 * last day: this month's when it is not past, else next month's.
 */
export function nextMonthlyDate(dayOfMonth: number, today: Ymd): string {
  const on = (m: Month) => formatYmd(m.year, m.month, Math.min(dayOfMonth, lastDayOfMonth(m.year, m.month)));
  const thisMonth: Month = { year: today.year, month: today.month };
  const here = on(thisMonth);
  return here >= formatYmd(today.year, today.month, today.day)
    ? here
    : on(stepMonth(today.year, today.month, 1));
}

export interface RecurrenceRow {
  id: string;
  frequency: string;
  dayOfMonth: number | null;
  templateNotes: string | null;
  templateAmountMinor: number | null;
  templateType: string | null;
}

export interface LatestTransaction {
  amountMinor: number;
  notes: string | null;
  type: string;
}

export interface ComingUpItem {
  recurrenceId: string;
  date: string;
  lastAmountMinor: number | null;
  label: string | null;
  type: string | null;
}

/** Only monthly rules with a usable day of month are projected. */
export function projectsMonthly(rule: RecurrenceRow): rule is RecurrenceRow & { dayOfMonth: number } {
  const day = rule.dayOfMonth;
  return rule.frequency === 'monthly' && day !== null && Number.isInteger(day) && day >= 1;
}

/** Whether the rule's own template leaves something for its latest transaction to fill in. */
export function needsLatestTransaction(rule: RecurrenceRow): boolean {
  return rule.templateAmountMinor === null || rule.templateNotes === null || rule.templateType === null;
}

/** The item of a kept rule: the template's values first, then its latest transaction's. */
export function comingUpItem(
  rule: RecurrenceRow,
  date: string,
  latest: LatestTransaction | null,
): ComingUpItem {
  return {
    recurrenceId: rule.id,
    date,
    lastAmountMinor: rule.templateAmountMinor ?? latest?.amountMinor ?? null,
    label: rule.templateNotes ?? latest?.notes ?? null,
    type: rule.templateType ?? latest?.type ?? null,
  };
}

/** By date text, keeping the read order among equal dates. */
export function sortByDate<T extends { date: string }>(items: readonly T[]): T[] {
  return [...items].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

// ---- panel rows ----

/** "05 Apr" from "2026-04-05"; the text as it stands when it is not a date. */
export function dayAndMonth(date: string): string {
  const m = /^\d{4}-(\d{2})-(\d{2})/.exec(date);
  const name = m ? SHORT_MONTH_NAMES[Number(m[1]) - 1] : undefined;
  return m && name ? `${m[2]} ${name}` : date;
}

/** Money in (and transfers) reads positive in the panels; everything else negative. */
export function panelSignedAmount(type: string, amountMinor: number): number {
  return type === 'income' || type === 'investment_in' || type === 'transfer' ? amountMinor : -amountMinor;
}

/** The coming-up row's amount, or null ("—") when the amount or the type is unknown. */
export function comingUpAmount(item: ComingUpItem): number | null {
  return item.lastAmountMinor === null || item.type === null
    ? null
    : panelSignedAmount(item.type, item.lastAmountMinor);
}

/** What a recent row is called: its notes, else its category's name, else "—". */
export function recentLabel(row: { notes: string | null; categoryName: string | null }): string {
  return row.notes || row.categoryName || '—';
}

export interface LoanProgressRow {
  id: string;
  name: string;
  kind: string;
  principalMinor: number;
  emiMinor: number;
  tenureMonths: number;
  revolving: number;
  paymentsMade: number;
  paidMinor: number;
}

export type LoanProgress = { chip: string } | { percent: number };

/**
 * A fixed-tenure loan's share of instalments paid (whole percent, halves up, at most 100);
 * revolving credit or a loan without a tenure gets a chip instead.
 */
export function loanProgress(row: LoanProgressRow): LoanProgress {
  if (row.revolving) return { chip: 'revolving' };
  if (row.tenureMonths <= 0) return { chip: `${row.paymentsMade} paid` };
  return { percent: halfUpPercent(row.paymentsMade, row.tenureMonths) };
}
