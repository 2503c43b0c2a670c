import { Fragment, useMemo } from 'react';
import { SHORT_MONTH_NAMES } from '../../frame/dates';
import { saveCsvFile } from '../../frame/dialogs';
import { Button, Card, MoneyText } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { financialYearLabel, financialYearRange, monthsOf } from '../../frame/periods';
import { ScreenHeader } from '../../frame/ScreenHeader';
import { loadYearInputs } from './load';
import { yearView, type YearCell } from './model';
import { budgetMoneyOpts } from './rules';
import { ViewSwitch } from './ViewSwitch';
import { budgetCsvName, budgetYearCsv } from './yearCsv';

const monthShort = (key: string) => SHORT_MONTH_NAMES[Number(key.slice(5, 7)) - 1] ?? key;

function Cell({ cell, row }: { cell: YearCell; row: 'budget' | 'spent' }) {
  if (row === 'budget') {
    return (
      <td className="num">
        {cell.unreadable ? (
          <span className="money money-unreadable">Unreadable amount</span>
        ) : cell.budgetedMinor === null ? (
          '—'
        ) : (
          <MoneyText value={cell.budgetedMinor} opts={budgetMoneyOpts(cell.budgetedMinor)} />
        )}
      </td>
    );
  }
  const over = cell.budgetedMinor !== null && cell.spentMinor > cell.budgetedMinor;
  return (
    <td className={`num${over ? ' negative' : ''}`}>
      <MoneyText value={cell.spentMinor} opts={budgetMoneyOpts(cell.spentMinor)} />
    </td>
  );
}

export function YearBudgets({
  bookId,
  startYear,
  thisYear,
  onShow,
  onMonth,
}: {
  bookId: string;
  /** The calendar year the financial year starts in (April). */
  startYear: number;
  thisYear: number;
  onShow(startYear: number): void;
  onMonth(): void;
}) {
  const months = useMemo(() => monthsOf(financialYearRange(startYear)), [startYear]);
  const first = months[0] ?? '';
  const last = months.at(-1) ?? '';
  const { data, error, setError, loading } = useKeyedLoad(
    async () => ({ startYear, inputs: await loadYearInputs(bookId, first, last) }),
    [bookId, startYear],
  );
  const exporting = useExclusiveAction(setError);
  const loaded = data?.startYear === startYear ? data.inputs : null;
  const view = useMemo(() => (loaded ? yearView(loaded, months) : null), [loaded, months]);
  const label = financialYearLabel(startYear);

  const exportCsv = () =>
    void exporting.run(async () => {
      if (view) await saveCsvFile(budgetCsvName(startYear), budgetYearCsv(view));
    }, 'export');

  return (
    <>
      <ScreenHeader
        eyebrow="Varnel · Budgets"
        title={label}
        actions={
          <>
            <Button onClick={() => onShow(startYear - 1)}>← Prev</Button>
            <Button onClick={() => onShow(thisYear)}>This year</Button>
            <Button onClick={() => onShow(startYear + 1)}>Next →</Button>
          </>
        }
        lead="April to March: each budgeted category's budget against what was spent, month by month."
      />
      <ViewSwitch view="year" onMonth={onMonth} onYear={() => undefined} />
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {view === null ? (
        loading && (
          <Card>
            <p aria-busy="true">Loading…</p>
          </Card>
        )
      ) : view.lines.length === 0 ? (
        <p className="list-note">No budgets in {label}. Set them in the month view.</p>
      ) : (
        <Card className="budget-year-card" aria-busy={loading}>
          <div className="budget-year-head">
            <h2 className="card-title">Budget against spent</h2>
            <Button size="small" onClick={exportCsv} disabled={exporting.busy} aria-busy={exporting.busy}>
              Export CSV
            </Button>
          </div>
          {/* Focusable, so the keyboard can scroll the table when it is wider than the window. */}
          <div
            className="budget-year-scroll"
            tabIndex={0}
            role="region"
            aria-label={`Budget table, ${label}`}
          >
            <table className="budget-year">
              <caption className="sr-only">Budget against spent, {label}</caption>
              <thead>
                <tr>
                  <th scope="col">Category</th>
                  <th scope="col">
                    <span className="sr-only">Figure</span>
                  </th>
                  {months.map((m) => (
                    <th scope="col" key={m} className="num">
                      {monthShort(m)}
                    </th>
                  ))}
                  <th scope="col" className="num">
                    Year
                  </th>
                </tr>
              </thead>
              <tbody>
                {view.lines.map((line) => (
                  <Fragment key={line.category.id}>
                    <tr className="budget-year-first">
                      <th scope="rowgroup" rowSpan={2}>
                        {line.category.name}
                      </th>
                      <td>Budget</td>
                      {line.cells.map((cell) => (
                        <Cell key={cell.month} cell={cell} row="budget" />
                      ))}
                      <td className="num">
                        <MoneyText value={line.budgetedMinor} opts={budgetMoneyOpts(line.budgetedMinor)} />
                      </td>
                    </tr>
                    <tr>
                      <td>Spent</td>
                      {line.cells.map((cell) => (
                        <Cell key={cell.month} cell={cell} row="spent" />
                      ))}
                      <td className={`num${line.spentMinor > line.budgetedMinor ? ' negative' : ''}`}>
                        <MoneyText value={line.spentMinor} opts={budgetMoneyOpts(line.spentMinor)} />
                      </td>
                    </tr>
                  </Fragment>
                ))}
              </tbody>
              <tfoot>
                <tr className="budget-year-first">
                  <th scope="rowgroup" rowSpan={2}>
                    Total
                  </th>
                  <td>Budget</td>
                  {view.totals.map((t) => (
                    <td key={t.month} className="num">
                      <MoneyText value={t.budgetedMinor} opts={budgetMoneyOpts(t.budgetedMinor)} />
                    </td>
                  ))}
                  <td className="num">
                    <MoneyText value={view.budgetedMinor} opts={budgetMoneyOpts(view.budgetedMinor)} />
                  </td>
                </tr>
                <tr>
                  <td>Spent</td>
                  {view.totals.map((t) => (
                    <td key={t.month} className="num">
                      <MoneyText value={t.spentMinor} opts={budgetMoneyOpts(t.spentMinor)} />
                    </td>
                  ))}
                  <td className="num">
                    <MoneyText value={view.spentMinor} opts={budgetMoneyOpts(view.spentMinor)} />
                  </td>
                </tr>
              </tfoot>
            </table>
          </div>
        </Card>
      )}
    </>
  );
}
