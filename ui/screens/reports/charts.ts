// The reports' chart geometry: grouped bars per month and one net-worth line, with a rupee axis
// rounded to tidy ticks. Pure, so the components only place what these return.
import { scaleBand, scaleLinear } from 'd3-scale';
import { line } from 'd3-shape';
import { SHORT_MONTH_NAMES } from '../../frame/dates';
import { rupeeTick } from '../../frame/money';

export const CHART_HEIGHT = 220;
export const CHART_MARGIN = { top: 12, right: 12, bottom: 28, left: 60 } as const;
const TICK_COUNT = 4;

/** "Apr 25" from "2025-04" or "2025-04-30"; the text itself when it does not read as a month. */
export function monthAxisLabel(key: string): string {
  const m = /^(\d{4})-(\d{2})/.exec(key);
  const name = m ? SHORT_MONTH_NAMES[Number(m[2]) - 1] : undefined;
  return m?.[1] && name ? `${name} ${m[1].slice(2)}` : key;
}

const rupees = (paise: number) => paise / 100;

export interface Tick {
  value: number;
  label: string;
  y: number;
}

export interface Plot {
  left: number;
  top: number;
  width: number;
  height: number;
}

function plotArea(width: number): Plot {
  return {
    left: CHART_MARGIN.left,
    top: CHART_MARGIN.top,
    width: Math.max(0, width - CHART_MARGIN.left - CHART_MARGIN.right),
    height: CHART_HEIGHT - CHART_MARGIN.top - CHART_MARGIN.bottom,
  };
}

export interface Bar<S extends string> {
  series: S;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface BarGroup<S extends string> {
  key: string;
  label: string;
  centre: number;
  bars: Array<Bar<S>>;
}

export interface BarsGeometry<S extends string> {
  plot: Plot;
  ticks: Tick[];
  groups: Array<BarGroup<S>>;
}

/** A group of bars per key, one bar per series, from 0 up to each amount (negatives drawn at 0). */
export function barsGeometry<S extends string>(
  rows: ReadonlyArray<{ key: string; values: Record<S, number> }>,
  series: readonly S[],
  width: number,
): BarsGeometry<S> {
  const plot = plotArea(width);
  const x = scaleBand<string>()
    .domain(rows.map((r) => r.key))
    .range([0, plot.width])
    .paddingInner(0.2)
    .paddingOuter(0.1);
  const inner = scaleBand<S>().domain(series).range([0, x.bandwidth()]).padding(0.08);
  // A loop, not a spread: an engine takes only so many arguments in one call.
  let largest = 1;
  for (const r of rows) for (const s of series) largest = Math.max(largest, rupees(r.values[s]));
  const y = scaleLinear().domain([0, largest]).nice(TICK_COUNT).range([plot.height, 0]);
  return {
    plot,
    ticks: y.ticks(TICK_COUNT).map((value) => ({ value, label: rupeeTick(value), y: y(value) })),
    groups: rows.map((r) => {
      const start = x(r.key) ?? 0;
      return {
        key: r.key,
        label: monthAxisLabel(r.key),
        centre: start + x.bandwidth() / 2,
        bars: series.map((s) => {
          const top = y(Math.max(0, rupees(r.values[s])));
          return {
            series: s,
            x: start + (inner(s) ?? 0),
            y: top,
            width: inner.bandwidth(),
            height: plot.height - top,
          };
        }),
      };
    }),
  };
}

export interface LineGeometry {
  plot: Plot;
  ticks: Tick[];
  points: Array<{ key: string; label: string; x: number; y: number }>;
  path: string;
  /** Where 0 sits, when the axis takes in negative values too; null otherwise. */
  zeroY: number | null;
}

/** One straight-segment line through the points, its axis spanning 0 and every value. */
export function lineGeometry(
  points: ReadonlyArray<{ key: string; value: number }>,
  width: number,
): LineGeometry {
  const plot = plotArea(width);
  const x = scaleBand<string>()
    .domain(points.map((p) => p.key))
    .range([0, plot.width])
    .padding(0.1);
  let low = 0;
  let high = 0;
  for (const p of points) {
    low = Math.min(low, rupees(p.value));
    high = Math.max(high, rupees(p.value));
  }
  // All at 0 or above: the axis reaches at least 1.
  if (low === 0) high = Math.max(high, 1);
  const y = scaleLinear().domain([low, high]).nice(TICK_COUNT).range([plot.height, 0]);
  const placed = points.map((p) => ({
    key: p.key,
    label: monthAxisLabel(p.key),
    x: (x(p.key) ?? 0) + x.bandwidth() / 2,
    y: y(rupees(p.value)),
  }));
  const tickLabel = (value: number) => (value < 0 ? `−${rupeeTick(-value)}` : rupeeTick(value));
  return {
    plot,
    ticks: y.ticks(TICK_COUNT).map((value) => ({ value, label: tickLabel(value), y: y(value) })),
    points: placed,
    path:
      line<{ x: number; y: number }>()
        .x((p) => p.x)
        .y((p) => p.y)(placed) ?? '',
    zeroY: low < 0 ? y(0) : null,
  };
}
