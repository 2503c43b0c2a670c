import { Card, MoneyText } from '../../frame/elements';
import { dayText } from './address';
import { lineGeometry } from './charts';
import { netWorthCsv } from './exports';
import { ExportButton } from './ExportButton';
import type { NetWorthPoint } from './netWorth';
import { ReportPlot } from './ReportPlot';

export interface NetWorthData {
  kind: 'net-worth';
  points: NetWorthPoint[];
  /** Sentences under the table on how a figure was reached (a loan counted at its principal). */
  notes: string[];
}

function NetWorthLine({ points }: { points: readonly NetWorthPoint[] }) {
  return (
    <ReportPlot
      geometry={(width) =>
        lineGeometry(
          points.map((p) => ({ key: p.date, value: p.netWorthMinor })),
          width,
        )
      }
    >
      {(g) => (
        <>
          {g.zeroY !== null && (
            <line className="zero-line" x1={0} x2={g.plot.width} y1={g.zeroY} y2={g.zeroY} />
          )}
          {g.points.map((p, i) =>
            // Every label when there is room, else every third.
            points.length <= 12 || i % 3 === (points.length - 1) % 3 ? (
              <text key={p.key} className="tick-x" x={p.x} y={g.plot.height + 18} textAnchor="middle">
                {p.label}
              </text>
            ) : null,
          )}
          <path className="line-net-worth" d={g.path} />
          {g.points.map((p) => (
            <circle key={p.key} className="dot-net-worth" cx={p.x} cy={p.y} r={3} />
          ))}
        </>
      )}
    </ReportPlot>
  );
}

export function NetWorthView({ data }: { data: NetWorthData }) {
  const amount = (value: number) => (
    <td className="amount">
      <MoneyText value={value} />
    </td>
  );
  return (
    <div className="report-body">
      <Card className="report-card">
        <section aria-labelledby="report-net-worth-title">
          <div className="report-card-head">
            <h2 className="card-title" id="report-net-worth-title">
              Net worth at each month end
            </h2>
            <ExportButton what="net worth" file={() => netWorthCsv(data.points)} />
          </div>
          <p className="note">
            Assets are account balances, investments (the last value typed in, plus what was put in less what
            was taken out since; before any value was typed, what was put in) and money lent still owed to
            you; liabilities are loans (their scheduled balance after the EMIs recorded, nothing from the day
            a loan was marked closed) and money borrowed still owed.
          </p>
          <NetWorthLine points={data.points} />
          <div className="table-wrap">
            <table className="report-table">
              <thead>
                <tr>
                  <th scope="col">Month end</th>
                  <th scope="col" className="amount">
                    Accounts
                  </th>
                  <th scope="col" className="amount">
                    Investments
                  </th>
                  <th scope="col" className="amount">
                    Lent
                  </th>
                  <th scope="col" className="amount">
                    Loans
                  </th>
                  <th scope="col" className="amount">
                    Borrowed
                  </th>
                  <th scope="col" className="amount">
                    Assets
                  </th>
                  <th scope="col" className="amount">
                    Liabilities
                  </th>
                  <th scope="col" className="amount">
                    Net worth
                  </th>
                </tr>
              </thead>
              <tbody>
                {[...data.points].reverse().map((p) => (
                  <tr key={p.date}>
                    <th scope="row">{dayText(p.date)}</th>
                    {amount(p.accountsMinor)}
                    {amount(p.investmentsMinor)}
                    {amount(p.lentMinor)}
                    {amount(p.loansMinor)}
                    {amount(p.borrowedMinor)}
                    {amount(p.assetsMinor)}
                    {amount(p.liabilitiesMinor)}
                    {amount(p.netWorthMinor)}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          {data.notes.length > 0 && (
            <ul className="report-notes">
              {data.notes.map((note, i) => (
                <li key={i} className="note">
                  {note}
                </li>
              ))}
            </ul>
          )}
        </section>
      </Card>
    </div>
  );
}
