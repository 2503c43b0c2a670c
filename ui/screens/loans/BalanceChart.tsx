import { scaleLinear } from 'd3-scale';
import { line } from 'd3-shape';
import { useMemo } from 'react';
import { useElementWidth } from '../../frame/hooks';
import { rupeeTick } from '../../frame/money';
import { startingBalance, type ScheduleRow } from '../../frame/loanSchedule';

const HEIGHT = 180;
const MARGIN = { top: 8, right: 16, bottom: 28, left: 64 };

/** At most `most` whole-number periods from 0 to n, evenly spread. */
export function periodTicks(n: number, most: number): number[] {
  const x = scaleLinear().domain([0, n]);
  for (let hint = most; hint >= 1; hint--) {
    const ticks = x.ticks(hint).filter(Number.isInteger);
    if (ticks.length <= most) return ticks;
  }
  return [0];
}

/** The balance axis: from 0 to a tidy top, with four evenly spaced lines up to it. */
export function balanceAxis(start: number): { top: number; ticks: number[] } {
  const top =
    scaleLinear()
      .domain([0, Math.max(1, start)])
      .nice(4)
      .domain()[1] ?? 1;
  return { top, ticks: [1, 2, 3, 4].map((i) => (top * i) / 4) };
}

/** The balance left after each period, the paid part muted and the rest in the accent colour. */
export function BalanceChart({ rows, paidCount }: { rows: ReadonlyArray<ScheduleRow>; paidCount: number }) {
  const { ref: holder, width } = useElementWidth();

  const n = rows.length;
  const drawing = useMemo(() => {
    if (width <= 0 || n === 0) return null;
    const points: Array<[number, number]> = [[0, startingBalance(rows) / 100]];
    for (const row of rows) points.push([row.period, row.balanceAfterMinor / 100]);
    const axis = balanceAxis(points[0]![1]);
    const x = scaleLinear()
      .domain([0, n])
      .range([MARGIN.left, Math.max(MARGIN.left + 1, width - MARGIN.right)]);
    const y = scaleLinear()
      .domain([0, axis.top])
      .range([HEIGHT - MARGIN.bottom, MARGIN.top]);
    const path = line<[number, number]>()
      .x((p) => x(p[0]))
      .y((p) => y(p[1]));
    const k = Math.min(paidCount, n);
    return {
      x,
      y,
      axis,
      paid: k > 0 ? path(points.slice(0, k + 1)) : null,
      rest: k < n ? path(points.slice(k)) : null,
      marker: paidCount > 0 && paidCount < n ? x(paidCount) : null,
      periods: periodTicks(n, Math.min(6, n + 1)),
    };
  }, [rows, n, paidCount, width]);

  return (
    <div ref={holder} className="balance-chart">
      {drawing && (
        <svg
          width={width}
          height={HEIGHT}
          role="img"
          aria-label={`Balance over ${n} periods, ${Math.min(paidCount, n)} paid`}
        >
          <g className="chart-grid">
            {drawing.axis.ticks.map((v) => (
              <g key={v}>
                <line x1={MARGIN.left} x2={width - MARGIN.right} y1={drawing.y(v)} y2={drawing.y(v)} />
                <text x={MARGIN.left - 8} y={drawing.y(v)} dy="0.32em" textAnchor="end">
                  {rupeeTick(v)}
                </text>
              </g>
            ))}
          </g>
          <line
            className="chart-axis"
            x1={MARGIN.left}
            x2={width - MARGIN.right}
            y1={HEIGHT - MARGIN.bottom}
            y2={HEIGHT - MARGIN.bottom}
          />
          <g className="chart-periods">
            {drawing.periods.map((p) => (
              <text key={p} x={drawing.x(p)} y={HEIGHT - MARGIN.bottom + 18} textAnchor="middle">
                {p}
              </text>
            ))}
          </g>
          {drawing.marker !== null && (
            <line
              className="chart-marker"
              x1={drawing.marker}
              x2={drawing.marker}
              y1={MARGIN.top}
              y2={HEIGHT - MARGIN.bottom}
            />
          )}
          {drawing.paid && <path className="chart-line-paid" d={drawing.paid} />}
          {drawing.rest && <path className="chart-line-rest" d={drawing.rest} />}
        </svg>
      )}
    </div>
  );
}
