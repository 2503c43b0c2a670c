import { Card, YAxisTicks } from '../../frame/elements';
import { useElementWidth } from '../../frame/hooks';
import { fmtINR } from '../../frame/money';
import { CHART_HEIGHT, chartGeometry, monthAxisLabel } from './chart';
import type { CashFlowPoint } from './model';

const LEGEND = [
  { label: 'income', className: 'line-income' },
  { label: 'spend', className: 'line-expense' },
  { label: 'invested', className: 'line-invested' },
] as const;

/** Income, spend and invested per month over the twelve months, drawn to the card's width. */
export function CashFlowChart({ points }: { points: readonly CashFlowPoint[] }) {
  const { ref, width } = useElementWidth();
  const g = width > 0 ? chartGeometry(points, width) : null;
  const first = points[0]?.yearMonth ?? '';
  const last = points.at(-1)?.yearMonth ?? '';

  return (
    <section className="cashflow" aria-labelledby="cashflow-heading">
      <div className="cashflow-head">
        <h2 id="cashflow-heading" className="eyebrow">
          Cash flow · last 12 months
        </h2>
        <ul className="cashflow-legend" aria-label="Legend">
          {LEGEND.map((item) => (
            <li key={item.label}>
              <svg width="22" height="8" aria-hidden="true">
                <line className={item.className} x1="1" x2="21" y1="4" y2="4" />
              </svg>
              {item.label}
            </li>
          ))}
        </ul>
      </div>
      <Card className="cashflow-card">
        <div ref={ref} className="cashflow-plot" style={{ height: CHART_HEIGHT }}>
          {g && (
            <svg
              className="cashflow-chart"
              width={g.width}
              height={g.height}
              viewBox={`0 0 ${g.width} ${g.height}`}
              role="img"
              aria-label={`Cash flow from ${monthAxisLabel(first)} to ${monthAxisLabel(last)}; the table below lists the figures`}
            >
              <g transform={`translate(${g.plot.left},${g.plot.top})`}>
                <YAxisTicks ticks={g.ticks} width={g.plot.width} />
                {g.months.map((m) => (
                  <text key={m.key} className="tick-x" x={m.x} y={g.plot.height + 18} textAnchor="middle">
                    {m.label}
                  </text>
                ))}
                <path className="line-invested" d={g.invested} />
                <path className="line-expense" d={g.expense} />
                <path className="line-income" d={g.income} />
              </g>
            </svg>
          )}
        </div>
        <table className="visually-hidden">
          <caption>Cash flow by month</caption>
          <thead>
            <tr>
              <th scope="col">Month</th>
              <th scope="col">Income</th>
              <th scope="col">Spend</th>
              <th scope="col">Invested</th>
            </tr>
          </thead>
          <tbody>
            {points.map((p) => (
              <tr key={p.yearMonth}>
                <th scope="row">{monthAxisLabel(p.yearMonth)}</th>
                <td>{fmtINR(p.incomeMinor)}</td>
                <td>{fmtINR(p.expenseMinor)}</td>
                <td>{fmtINR(p.investmentOutMinor)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </Card>
    </section>
  );
}
