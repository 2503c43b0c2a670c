import { useState } from 'react';
import { Link } from 'react-router';
import { Card, MoneyText } from '../../frame/elements';
import type { DateRange } from '../../frame/periods';
import { transactionsHref } from '../../frame/transactionsAddress';
import { categoryCsv } from './exports';
import { ExportButton } from './ExportButton';
import type { CategoryGroup, CategoryLine, CategoryReport } from './model';

export interface CategoryData {
  kind: 'category';
  expense: CategoryReport;
  income: CategoryReport;
  invested: { totalMinor: number; count: number };
  withdrawn: { totalMinor: number; count: number };
}

type Kind = 'expense' | 'income';

const TITLES: Record<Kind, string> = { expense: 'Spending by category', income: 'Income by category' };
const EMPTY: Record<Kind, string> = {
  expense: 'No spending in this period.',
  income: 'No income in this period.',
};

/** The rows a line stands for: a top-level category with its children, a child alone, or none. */
function lineHref(line: CategoryLine, type: Kind, range: DateRange, withChildren: boolean): string {
  return line.categoryId === null
    ? transactionsHref({ uncategorised: true, type, from: range.from, to: range.to })
    : transactionsHref({ categoryId: line.categoryId, withChildren, type, from: range.from, to: range.to });
}

function ShareBar({ share }: { share: number }) {
  return (
    <span className="report-bar" aria-hidden="true">
      <span style={{ width: `${share}%` }} />
    </span>
  );
}

function GroupRows({ group, type, range }: { group: CategoryGroup; type: Kind; range: DateRange }) {
  const [open, setOpen] = useState(false);
  const childrenId = `children-${type}-${group.categoryId ?? 'none'}`;
  // One id per child row: the toggle controls them all.
  const childId = (child: CategoryLine) => `${childrenId}-${child.categoryId ?? 'none'}`;
  return (
    <>
      <tr>
        <th scope="row" className="report-name">
          {group.children.length > 0 ? (
            <button
              type="button"
              className="report-toggle"
              aria-expanded={open}
              aria-controls={group.children.map(childId).join(' ')}
              aria-label={`${open ? 'Hide' : 'Show'} the child categories of ${group.name}`}
              onClick={() => setOpen(!open)}
            >
              {open ? '▾' : '▸'}
            </button>
          ) : (
            <span className="report-toggle-space" />
          )}
          {/* With its sub-categories only when some count in it: a deleted parent's stand alone. */}
          <Link to={lineHref(group, type, range, group.children.length > 0)}>{group.name}</Link>
        </th>
        <td className="amount">
          <MoneyText value={group.totalMinor} />
        </td>
        <td className="amount">{group.share}%</td>
        <td className="report-bar-cell">
          <ShareBar share={group.share} />
        </td>
      </tr>
      {group.children.map((child) => (
        <tr key={child.categoryId} className="report-child" id={childId(child)} hidden={!open}>
          <th scope="row" className="report-name">
            <Link to={lineHref(child, type, range, false)}>{child.name}</Link>
          </th>
          <td className="amount">
            <MoneyText value={child.totalMinor} />
          </td>
          <td className="amount">{child.share}%</td>
          <td className="report-bar-cell">
            <ShareBar share={child.share} />
          </td>
        </tr>
      ))}
    </>
  );
}

function CategoryTable({ report, type, range }: { report: CategoryReport; type: Kind; range: DateRange }) {
  const titleId = `report-${type}-title`;
  return (
    <Card className="report-card">
      <section aria-labelledby={titleId}>
        <div className="report-card-head">
          <h2 className="card-title" id={titleId}>
            {TITLES[type]}
          </h2>
          {report.groups.length > 0 && (
            <ExportButton
              what={TITLES[type].toLowerCase()}
              file={() => categoryCsv(report, type === 'expense' ? 'spending' : 'income', range)}
            />
          )}
        </div>
        {report.groups.length === 0 ? (
          <p className="list-note">{EMPTY[type]}</p>
        ) : (
          <div className="table-wrap">
            <table className="report-table">
              <thead>
                <tr>
                  <th scope="col">Category</th>
                  <th scope="col" className="amount">
                    Amount
                  </th>
                  <th scope="col" className="amount">
                    Share
                  </th>
                  <th scope="col">
                    <span className="sr-only">Share as a bar</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {report.groups.map((group) => (
                  <GroupRows key={group.categoryId ?? ''} group={group} type={type} range={range} />
                ))}
              </tbody>
              <tfoot>
                <tr>
                  <th scope="row">Total</th>
                  <td className="amount">
                    <MoneyText value={report.totalMinor} />
                  </td>
                  <td />
                  <td />
                </tr>
              </tfoot>
            </table>
          </div>
        )}
      </section>
    </Card>
  );
}

/** Spending and income by category, with investment rows apart from both. */
export function CategoryView({ data, range }: { data: CategoryData; range: DateRange }) {
  return (
    <div className="report-body">
      <CategoryTable report={data.expense} type="expense" range={range} />
      <Card className="report-card">
        <section aria-labelledby="report-investments-title">
          <h2 className="card-title" id="report-investments-title">
            Investments, apart from spending and income
          </h2>
          <dl className="report-facts">
            <div>
              <dt>Invested</dt>
              <dd>
                <Link to={transactionsHref({ type: 'investment_out', from: range.from, to: range.to })}>
                  <MoneyText value={data.invested.totalMinor} />
                </Link>
              </dd>
            </div>
            <div>
              <dt>Withdrawn from investments</dt>
              <dd>
                <Link to={transactionsHref({ type: 'investment_in', from: range.from, to: range.to })}>
                  <MoneyText value={data.withdrawn.totalMinor} />
                </Link>
              </dd>
            </div>
          </dl>
        </section>
      </Card>
      <CategoryTable report={data.income} type="income" range={range} />
    </div>
  );
}
