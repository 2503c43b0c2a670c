import { Link, useNavigate } from 'react-router';
import { Card, MoneyText } from '../../frame/elements';
import type { DateRange } from '../../frame/periods';
import { transactionsHref } from '../../frame/transactionsAddress';
import { barsGeometry, monthAxisLabel } from './charts';
import { monthCsv } from './exports';
import { ExportButton } from './ExportButton';
import { monthWithin, type MonthLine } from './model';
import { ReportPlot } from './ReportPlot';

export interface MonthData {
  kind: 'month';
  lines: MonthLine[];
  total: MonthLine;
}

const SERIES = ['incomeMinor', 'expenseMinor', 'investmentOutMinor'] as const;
type Series = (typeof SERIES)[number];
const SERIES_TYPE: Record<Series, string> = {
  incomeMinor: 'income',
  expenseMinor: 'expense',
  investmentOutMinor: 'investment_out',
};
const LEGEND: ReadonlyArray<{ series: Series; label: string }> = [
  { series: 'incomeMinor', label: 'income' },
  { series: 'expenseMinor', label: 'spending' },
  { series: 'investmentOutMinor', label: 'invested' },
];

const monthHref = (yearMonth: string, type: string, range: DateRange) =>
  transactionsHref({ ...monthWithin(yearMonth, range), type });

/** Grouped bars per month; a bar opens its rows. The table below holds the same figures as links. */
function MonthBars({ lines, range }: { lines: readonly MonthLine[]; range: DateRange }) {
  const navigate = useNavigate();
  return (
    <ReportPlot
      geometry={(width) =>
        barsGeometry(
          lines.map((l) => ({ key: l.yearMonth, values: l })),
          SERIES,
          width,
        )
      }
    >
      {(g) =>
        g.groups.map((group) => (
          <g key={group.key}>
            {group.bars.map((bar) => (
              <rect
                key={bar.series}
                className={`bar bar-${SERIES_TYPE[bar.series]}`}
                x={bar.x}
                y={bar.y}
                width={bar.width}
                height={bar.height}
                onClick={() => navigate(monthHref(group.key, SERIES_TYPE[bar.series], range))}
              >
                <title>{`${group.label} ${SERIES_TYPE[bar.series]}`}</title>
              </rect>
            ))}
            <text className="tick-x" x={group.centre} y={g.plot.height + 18} textAnchor="middle">
              {group.label}
            </text>
          </g>
        ))
      }
    </ReportPlot>
  );
}

export function MonthView({ data, range }: { data: MonthData; range: DateRange }) {
  const any = data.lines.some(
    (l) => l.incomeMinor || l.expenseMinor || l.investmentOutMinor || l.investmentInMinor,
  );
  return (
    <div className="report-body">
      <Card className="report-card">
        <section aria-labelledby="report-month-title">
          <div className="report-card-head">
            <h2 className="card-title" id="report-month-title">
              Income and spending by month
            </h2>
            <ul className="report-legend" aria-hidden="true">
              {LEGEND.map((item) => (
                <li key={item.series}>
                  <span className={`legend-swatch bar-${SERIES_TYPE[item.series]}`} />
                  {item.label}
                </li>
              ))}
            </ul>
            <ExportButton
              what="income and spending by month"
              file={() => monthCsv(data.lines, data.total, range)}
            />
          </div>
          {!any && <p className="list-note">No income, spending or investments in this period.</p>}
          <MonthBars lines={data.lines} range={range} />
          <div className="table-wrap">
            <table className="report-table">
              <thead>
                <tr>
                  <th scope="col">Month</th>
                  <th scope="col" className="amount">
                    Income
                  </th>
                  <th scope="col" className="amount">
                    Spending
                  </th>
                  <th scope="col" className="amount">
                    Invested
                  </th>
                  <th scope="col" className="amount">
                    Withdrawn
                  </th>
                  <th scope="col" className="amount">
                    Net saved
                  </th>
                  <th scope="col" className="amount">
                    Savings rate
                  </th>
                </tr>
              </thead>
              <tbody>
                {data.lines.map((line) => {
                  // The row's month and the column's heading name what each figure is.
                  // A month with none of a type has no rows to open.
                  const link = (type: string, value: number) =>
                    value === 0 ? (
                      <MoneyText value={0} />
                    ) : (
                      <Link to={monthHref(line.yearMonth, type, range)}>
                        <MoneyText value={value} />
                      </Link>
                    );
                  return (
                    <tr key={line.yearMonth}>
                      <th scope="row">{monthAxisLabel(line.yearMonth)}</th>
                      <td className="amount">{link('income', line.incomeMinor)}</td>
                      <td className="amount">{link('expense', line.expenseMinor)}</td>
                      <td className="amount">{link('investment_out', line.investmentOutMinor)}</td>
                      <td className="amount">{link('investment_in', line.investmentInMinor)}</td>
                      <td className="amount">
                        <MoneyText value={line.netMinor} />
                      </td>
                      <td className="amount">{line.savingsRate}</td>
                    </tr>
                  );
                })}
              </tbody>
              <tfoot>
                <tr>
                  <th scope="row">Total</th>
                  <td className="amount">
                    <MoneyText value={data.total.incomeMinor} />
                  </td>
                  <td className="amount">
                    <MoneyText value={data.total.expenseMinor} />
                  </td>
                  <td className="amount">
                    <MoneyText value={data.total.investmentOutMinor} />
                  </td>
                  <td className="amount">
                    <MoneyText value={data.total.investmentInMinor} />
                  </td>
                  <td className="amount">
                    <MoneyText value={data.total.netMinor} />
                  </td>
                  <td className="amount">{data.total.savingsRate}</td>
                </tr>
              </tfoot>
            </table>
          </div>
        </section>
      </Card>
    </div>
  );
}
