import type { ReactNode } from 'react';
import { YAxisTicks } from '../../frame/elements';
import { useElementWidth } from '../../frame/hooks';
import { CHART_HEIGHT, type Plot, type Tick } from './charts';

/**
 * A report's chart: a box as wide as its card, drawn once its width is known with the value axis
 * and what `children` draws inside the plot. Hidden from screen readers: the table below it
 * carries every figure and link; the drawing is for the eye.
 */
export function ReportPlot<G extends { plot: Plot; ticks: Tick[] }>({
  geometry,
  children,
}: {
  geometry(width: number): G;
  children(g: G): ReactNode;
}) {
  const { ref, width } = useElementWidth();
  const g = width > 0 ? geometry(width) : null;
  return (
    <div ref={ref} className="report-plot" style={{ height: CHART_HEIGHT }}>
      {g && (
        <svg className="report-chart" width={width} height={CHART_HEIGHT} aria-hidden="true">
          <g transform={`translate(${g.plot.left},${g.plot.top})`}>
            <YAxisTicks ticks={g.ticks} width={g.plot.width} />
            {children(g)}
          </g>
        </svg>
      )}
    </div>
  );
}
