// The Reports screen's choices as they stand in the address (view, period, custom range, net
// worth span), so Back and a reload keep them. Reading never throws: a value that does not read
// falls back to the default.
import { formatYmd, monthLabel, SHORT_MONTH_NAMES, stepMonth } from '../../frame/dates';
import {
  financialYearLabel,
  financialYearStart,
  PERIOD_LABELS,
  presetRange,
  type DateRange,
  type PeriodPreset,
} from '../../frame/periods';

export const REPORT_VIEWS = ['category', 'month', 'tag', 'net-worth', 'capital-gains'] as const;
export type ReportView = (typeof REPORT_VIEWS)[number];

export const VIEW_LABELS: Record<ReportView, string> = {
  category: 'By category',
  month: 'By month',
  tag: 'By tag',
  'net-worth': 'Net worth',
  'capital-gains': 'Capital gains',
};

/** The presets this screen offers, in the order shown; "custom" takes From and To. */
export const REPORT_PERIODS = [
  'this-month',
  'last-month',
  'this-fy',
  'last-fy',
  'calendar-year',
  'last-12-months',
] as const satisfies readonly PeriodPreset[];
export type ReportPeriod = (typeof REPORT_PERIODS)[number] | 'custom';

export const REPORT_PERIOD_OPTIONS: ReadonlyArray<{ value: ReportPeriod; label: string }> = [
  ...REPORT_PERIODS.map((value) => ({ value, label: PERIOD_LABELS[value] })),
  { value: 'custom', label: 'Custom range' },
];

export const NET_WORTH_SPANS = [12, 24, 36] as const;
export type NetWorthSpan = (typeof NET_WORTH_SPANS)[number];

export interface ReportsAddress {
  view: ReportView;
  period: ReportPeriod;
  /** "YYYY-MM-DD", only read for the custom period; either may be empty while being typed. */
  from: string;
  to: string;
  months: NetWorthSpan;
}

export const DEFAULT_REPORTS: ReportsAddress = {
  view: 'category',
  period: 'this-fy',
  from: '',
  to: '',
  months: 12,
};

const YMD = /^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])$/;

const oneOf = <T extends string | number>(list: readonly T[], value: unknown): value is T =>
  list.includes(value as T);

export function readReportsAddress(params: URLSearchParams): ReportsAddress {
  const out: ReportsAddress = { ...DEFAULT_REPORTS };
  const view = params.get('view');
  if (oneOf(REPORT_VIEWS, view)) out.view = view;
  const period = params.get('period');
  if (period === 'custom' || oneOf(REPORT_PERIODS, period)) out.period = period;
  if (out.period === 'custom') {
    const from = params.get('from') ?? '';
    const to = params.get('to') ?? '';
    if (YMD.test(from)) out.from = from;
    if (YMD.test(to)) out.to = to;
  }
  const months = Number(params.get('months'));
  if (oneOf(NET_WORTH_SPANS, months)) out.months = months;
  return out;
}

/** The address's query part ("?…"); defaults are left out, and From/To only for a custom period. */
export function reportsSearch(address: ReportsAddress): string {
  const params = new URLSearchParams();
  if (address.view !== DEFAULT_REPORTS.view) params.set('view', address.view);
  if (address.period !== DEFAULT_REPORTS.period) params.set('period', address.period);
  if (address.period === 'custom') {
    if (address.from) params.set('from', address.from);
    if (address.to) params.set('to', address.to);
  }
  if (address.months !== DEFAULT_REPORTS.months) params.set('months', String(address.months));
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}

export type PeriodRange = { ok: true; range: DateRange } | { ok: false; reason: string };

// A custom range keeps to these days: outside them lie only empty centuries, and drawing them
// stalls the page.
const FIRST_DAY = '1900-01-01';
const LAST_DAY = '2100-12-31';

/** The most months By month draws; a longer range is offered its last ones. */
export const MAX_REPORT_MONTHS = 120;

/**
 * The dates the chosen period covers on `today`; a custom range must be whole, in order, and
 * within 1900 to 2100.
 */
export function periodRange(address: ReportsAddress, today: string): PeriodRange {
  if (address.period !== 'custom') return { ok: true, range: presetRange(address.period, today) };
  if (address.from === '' || address.to === '') return { ok: false, reason: 'Choose a From and a To date.' };
  if (address.from < FIRST_DAY) return { ok: false, reason: 'From must be 1 Jan 1900 or later.' };
  if (address.to > LAST_DAY) return { ok: false, reason: 'To must be 31 Dec 2100 or earlier.' };
  if (address.from > address.to) return { ok: false, reason: 'From must not be after To.' };
  return { ok: true, range: { from: address.from, to: address.to } };
}

const monthIndex = (ymd: string) => Number(ymd.slice(0, 4)) * 12 + Number(ymd.slice(5, 7)) - 1;

export type MonthCap = { ok: true } | { ok: false; reason: string; last: DateRange };

/** Whether By month may draw the range's months; if not, why, and the last months it may draw. */
export function monthCap(range: DateRange): MonthCap {
  const months = monthIndex(range.to) - monthIndex(range.from) + 1;
  if (months <= MAX_REPORT_MONTHS) return { ok: true };
  const first = stepMonth(Number(range.to.slice(0, 4)), Number(range.to.slice(5, 7)), 1 - MAX_REPORT_MONTHS);
  return {
    ok: false,
    reason: `By month shows at most ${MAX_REPORT_MONTHS} months, and this range covers ${months.toLocaleString('en-IN')}.`,
    last: { from: formatYmd(first.year, first.month, 1), to: range.to },
  };
}

/** "9 Mar 2025" from "2025-03-09". */
export const dayText = (ymd: string): string =>
  `${Number(ymd.slice(8, 10))} ${SHORT_MONTH_NAMES[Number(ymd.slice(5, 7)) - 1] ?? ''} ${ymd.slice(0, 4)}`;

/** What the period is called: "FY 2025-26", "April 2025", or "1 Apr 2025 – 31 Mar 2026". */
export function periodTitle(period: ReportPeriod, range: DateRange): string {
  if (period === 'this-fy' || period === 'last-fy') return financialYearLabel(financialYearStart(range.from));
  if (period === 'this-month' || period === 'last-month')
    return monthLabel(Number(range.from.slice(0, 4)), Number(range.from.slice(5, 7)));
  return `${dayText(range.from)} – ${dayText(range.to)}`;
}
