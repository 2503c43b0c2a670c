import { Link } from 'react-router';
import { Card, MoneyText } from '../../frame/elements';
import type { DateRange } from '../../frame/periods';
import { transactionsHref } from '../../frame/transactionsAddress';
import { tagCsv } from './exports';
import { ExportButton } from './ExportButton';
import type { TagReport } from './model';

export interface TagData extends TagReport {
  kind: 'tag';
}

const rowsText = (n: number) => `${n} ${n === 1 ? 'transaction' : 'transactions'}`;

export function TagView({ data, range }: { data: TagData; range: DateRange }) {
  return (
    <div className="report-body">
      <Card className="report-card">
        <section aria-labelledby="report-tag-title">
          <div className="report-card-head">
            <h2 className="card-title" id="report-tag-title">
              Spending by tag
            </h2>
            {data.lines.length > 0 && (
              <ExportButton what="spending by tag" file={() => tagCsv(data, range)} />
            )}
          </div>
          <p className="note">
            A transaction with several tags counts in full under each of them, so the tags can add up to more
            than the spending.
            {data.multiTagged > 0 &&
              ` In this period ${rowsText(data.multiTagged)} ${data.multiTagged === 1 ? 'has' : 'have'} more than one tag.`}
          </p>
          {data.lines.length === 0 ? (
            <p className="list-note">No tagged spending in this period.</p>
          ) : (
            <div className="table-wrap">
              <table className="report-table">
                <thead>
                  <tr>
                    <th scope="col">Tag</th>
                    <th scope="col" className="amount">
                      Amount
                    </th>
                    <th scope="col" className="amount">
                      Transactions
                    </th>
                  </tr>
                </thead>
                <tbody>
                  {data.lines.map((line) => (
                    <tr key={line.tag}>
                      <th scope="row" className="report-name">
                        <Link
                          to={transactionsHref({
                            tag: line.tag,
                            type: 'expense',
                            from: range.from,
                            to: range.to,
                          })}
                        >
                          {line.tag}
                        </Link>
                      </th>
                      <td className="amount">
                        <MoneyText value={line.totalMinor} />
                      </td>
                      <td className="amount">{line.count}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          {data.untagged.count > 0 && (
            <p className="note">
              Spending without a tag: <MoneyText value={data.untagged.totalMinor} /> in{' '}
              {rowsText(data.untagged.count)}.
            </p>
          )}
        </section>
      </Card>
    </div>
  );
}
