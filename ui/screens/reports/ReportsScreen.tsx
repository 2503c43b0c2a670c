import { Link, useSearchParams } from 'react-router';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { localToday } from '../../frame/dates';
import { Button, InputField, SelectField } from '../../frame/elements';
import { useKeyedLoad } from '../../frame/hooks';
import { monthsOf, type DateRange } from '../../frame/periods';
import { ScreenHeader } from '../../frame/ScreenHeader';
import {
  MAX_REPORT_MONTHS,
  monthCap,
  NET_WORTH_SPANS,
  periodRange,
  periodTitle,
  readReportsAddress,
  REPORT_PERIOD_OPTIONS,
  REPORT_VIEWS,
  reportsSearch,
  VIEW_LABELS,
  type NetWorthSpan,
  type ReportPeriod,
  type ReportsAddress,
  type ReportView,
} from './address';
import { CategoryView, type CategoryData } from './CategoryView';
import { categorySums, monthSums, netWorthInputs, reportCategories, tagSums } from './data';
import { categoryReport, monthReport, tagReport, typeTotal } from './model';
import { MonthView, type MonthData } from './MonthView';
import { monthEnds, netWorthNotes, netWorthSeries } from './netWorth';
import { NetWorthView, type NetWorthData } from './NetWorthView';
import { TagView, type TagData } from './TagView';
import { CapitalGainsView } from '../../frame/CapitalGainsView';
import type { GainsHolding } from '../../frame/capitalGains';
import { listInvestments } from '../../frame/tables/investment';
import { listBookUnitMoves, type UnitMoveRow } from '../../frame/tables/holdingUnits';
import '../../frame/lists.css';
import './reports.css';

const EYEBROW = 'Varnel · Reports';

interface GainsData {
  kind: 'capital-gains';
  holdings: GainsHolding[];
  moves: UnitMoveRow[];
}

type ReportData = CategoryData | MonthData | TagData | NetWorthData | GainsData;

/** The one read a view needs, turned into what it draws. */
async function loadReport(
  bookId: string,
  view: ReportView,
  range: DateRange | null,
  months: NetWorthSpan,
  today: string,
): Promise<ReportData | null> {
  if (view === 'capital-gains') {
    const [holdings, moves] = await Promise.all([listInvestments(bookId), listBookUnitMoves(bookId)]);
    return { kind: 'capital-gains', holdings, moves };
  }
  if (view === 'net-worth') {
    const ends = monthEnds(today, months);
    const inputs = await netWorthInputs(bookId, ends[0] ?? today, today);
    return { kind: 'net-worth', points: netWorthSeries(inputs, ends), notes: netWorthNotes(inputs) };
  }
  if (range === null) return null;
  if (view === 'category') {
    const [sums, categories] = await Promise.all([
      categorySums(bookId, range.from, range.to),
      reportCategories(bookId),
    ]);
    return {
      kind: 'category',
      expense: categoryReport(sums, 'expense', categories),
      income: categoryReport(sums, 'income', categories),
      invested: typeTotal(sums, 'investment_out'),
      withdrawn: typeTotal(sums, 'investment_in'),
    };
  }
  if (view === 'month') {
    const rows = await monthSums(bookId, range.from, range.to);
    return { kind: 'month', ...monthReport(rows, monthsOf(range)) };
  }
  return { kind: 'tag', ...tagReport(await tagSums(bookId, range.from, range.to)) };
}

function ViewTabs({ address }: { address: ReportsAddress }) {
  return (
    <nav className="report-views" aria-label="Reports">
      {REPORT_VIEWS.map((view) => (
        <Link
          key={view}
          to={{ search: reportsSearch({ ...address, view }) }}
          className={`report-view${view === address.view ? ' report-view-current' : ''}`}
          aria-current={view === address.view ? 'page' : undefined}
        >
          {VIEW_LABELS[view]}
        </Link>
      ))}
    </nav>
  );
}

function ReportsForBook({ bookId }: { bookId: string }) {
  const [params, setParams] = useSearchParams();
  const address = readReportsAddress(params);
  const today = localToday();
  const period = periodRange(address, today);
  // By month draws a row per month: a range of more months than it shows is not read at all.
  const cap = period.ok && address.view === 'month' ? monthCap(period.range) : { ok: true as const };
  const range = period.ok && cap.ok ? period.range : null;
  // Typing a date replaces the entry; choosing a view or a period adds one, so Back returns to it.
  const change = (patch: Partial<ReportsAddress>, replace = false) =>
    setParams(new URLSearchParams(reportsSearch({ ...address, ...patch })), { replace });

  const { data, error, loading } = useKeyedLoad(
    () => loadReport(bookId, address.view, range, address.months, today),
    [bookId, address.view, range?.from, range?.to, address.months, today],
  );
  const shown = data && data.kind === address.view ? data : null;

  // The gains choose their own financial year.
  const ownPeriod = address.view === 'capital-gains';
  const periodControls = ownPeriod ? null : address.view === 'net-worth' ? (
    <SelectField
      label="Months"
      id="report-months"
      value={address.months}
      onChange={(e) => change({ months: Number(e.target.value) as NetWorthSpan })}
    >
      {NET_WORTH_SPANS.map((n) => (
        <option key={n} value={n}>
          {n} months
        </option>
      ))}
    </SelectField>
  ) : (
    <>
      <SelectField
        label="Period"
        id="report-period"
        value={address.period}
        onChange={(e) => {
          const next = e.target.value as ReportPeriod;
          // A custom range starts from the dates shown, so it can be narrowed from there.
          const seed = next === 'custom' && range ? range : { from: address.from, to: address.to };
          change({ period: next, ...seed });
        }}
      >
        {REPORT_PERIOD_OPTIONS.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </SelectField>
      {address.period === 'custom' && (
        <>
          <InputField
            label="From"
            id="report-from"
            type="date"
            value={address.from}
            onChange={(e) => change({ from: e.target.value }, true)}
          />
          <InputField
            label="To"
            id="report-to"
            type="date"
            value={address.to}
            onChange={(e) => change({ to: e.target.value }, true)}
          />
        </>
      )}
    </>
  );

  const title = ownPeriod
    ? 'Capital gains by financial year'
    : address.view === 'net-worth'
      ? `Last ${address.months} months`
      : period.ok
        ? periodTitle(address.period, period.range)
        : 'Custom range';

  return (
    <>
      <ScreenHeader eyebrow={EYEBROW} title={title} />
      <ViewTabs address={address} />
      {periodControls && <div className="report-controls">{periodControls}</div>}
      {!period.ok && address.view !== 'net-worth' && !ownPeriod && (
        <p className="error-box" role="alert">
          {period.reason}
        </p>
      )}
      {!cap.ok && (
        <div className="error-box report-cap" role="alert">
          <p>{cap.reason}</p>
          <Button onClick={() => change({ from: cap.last.from, to: cap.last.to })}>
            Show the last {MAX_REPORT_MONTHS} months
          </Button>
        </div>
      )}
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {!shown && loading && <p className="list-note">Loading…</p>}
      {shown && (
        <div className={loading ? 'report-stale' : undefined} aria-busy={loading}>
          {shown.kind === 'category' && range && <CategoryView data={shown} range={range} />}
          {shown.kind === 'month' && range && <MonthView data={shown} range={range} />}
          {shown.kind === 'tag' && range && <TagView data={shown} range={range} />}
          {shown.kind === 'net-worth' && <NetWorthView data={shown} />}
          {shown.kind === 'capital-gains' && (
            <CapitalGainsView
              holdings={shown.holdings}
              moves={shown.moves}
              fileName="varnel-capital-gains"
              showHolding
            />
          )}
        </div>
      )}
    </>
  );
}

export function ReportsScreen() {
  return (
    <ActiveBookGate eyebrow={EYEBROW} title="Reports" ownHeader>
      {(bookId) => <ReportsForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
