// The cash-flow chart's geometry: a band per month, a rupee axis from 0 rounded up to tidy ticks,
// and three straight-segment lines. Pure, so the drawing component only places what this returns.
import { scaleBand, scaleLinear } from 'd3-scale';
import { line } from 'd3-shape';
import { SHORT_MONTH_NAMES } from '../../frame/dates';
import { rupeeTick } from '../../frame/money';
import type { CashFlowPoint } from './model';

export const CHART_HEIGHT = 200;
export const CHART_MARGIN = { top: 12, right: 12, bottom: 28, left: 56 } as const;
const BAND_PADDING = 0.1;
const TICK_COUNT = 4;

/** "Apr 26" from "2026-04"; the key itself when it does not read as a month. */
export function monthAxisLabel(key: string): string {
  const m = /^(\d{4})-(\d{2})$/.exec(key);
  const name = m ? SHORT_MONTH_NAMES[Number(m[2]) - 1] : undefined;
  return m?.[1] && name ? `${name} ${m[1].slice(2)}` : key;
}

export interface ChartGeometry {
  width: number;
  height: number;
  /** The plotting area, inside the margins. */
  plot: { left: number; top: number; width: number; height: number };
  months: Array<{ key: string; label: string; x: number }>;
  ticks: Array<{ value: number; label: string; y: number }>;
  income: string;
  expense: string;
  invested: string;
}

const rupees = (paise: number) => paise / 100;

/** Everything needed to draw `points` (one per month, in order) into a chart `width` wide. */
export function chartGeometry(points: readonly CashFlowPoint[], width: number): ChartGeometry {
  const plot = {
    left: CHART_MARGIN.left,
    top: CHART_MARGIN.top,
    width: Math.max(0, width - CHART_MARGIN.left - CHART_MARGIN.right),
    height: CHART_HEIGHT - CHART_MARGIN.top - CHART_MARGIN.bottom,
  };
  const x = scaleBand<string>()
    .domain(points.map((p) => p.yearMonth))
    .range([0, plot.width])
    .padding(BAND_PADDING);
  const centre = (p: CashFlowPoint) => (x(p.yearMonth) ?? 0) + x.bandwidth() / 2;

  const largest = Math.max(
    1,
    ...points.flatMap((p) => [rupees(p.incomeMinor), rupees(p.expenseMinor), rupees(p.investmentOutMinor)]),
  );
  const y = scaleLinear().domain([0, largest]).nice(TICK_COUNT).range([plot.height, 0]);

  const path = (value: (p: CashFlowPoint) => number) =>
    line<CashFlowPoint>()
      .x(centre)
      .y((p) => y(rupees(value(p))))(points) ?? '';

  return {
    width,
    height: CHART_HEIGHT,
    plot,
    months: points.map((p) => ({ key: p.yearMonth, label: monthAxisLabel(p.yearMonth), x: centre(p) })),
    ticks: y.ticks(TICK_COUNT).map((value) => ({ value, label: rupeeTick(value), y: y(value) })),
    income: path((p) => p.incomeMinor),
    expense: path((p) => p.expenseMinor),
    invested: path((p) => p.investmentOutMinor),
  };
}
