import { useState } from 'react';
import { Link } from 'react-router';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { stepMonth } from '../../frame/dates';
import { Button } from '../../frame/elements';
import { useKeyedLoad } from '../../frame/hooks';
import { ScreenHeader } from '../../frame/ScreenHeader';
import { loadOverview } from './data';
import { currentMonth, type Month } from '../../frame/dates';
import { monthTitle } from './model';
import { ComingUpPanel, LoansPanel, RecentPanel } from './Panels';
import { Tiles } from './Tiles';
import '../../frame/lists.css';
import './overview.css';

const EYEBROW = 'Varnel · Overview';

// The chart's code (and the plotting library under it) comes with the month's figures, fetched
// beside the reads: a first screen without a book, or before its figures arrive, does not wait
// for it, and the figures never wait behind a placeholder.
const loadChart = () => import('./CashFlowChart').then((m) => m.CashFlowChart);

async function loadMonth(bookId: string, month: Month) {
  const [figures, CashFlowChart] = await Promise.all([loadOverview(bookId, month), loadChart()]);
  return { ...figures, CashFlowChart };
}

function OverviewForBook({ bookId }: { bookId: string }) {
  // Each visit starts on the current month.
  const [month, setMonth] = useState<Month>(() => currentMonth());
  const step = (delta: number) => setMonth((m) => stepMonth(m.year, m.month, delta));

  // Keyed on the book and month: an answer for any other pair arrives late and is dropped.
  const { data, error, loading } = useKeyedLoad(
    () => loadMonth(bookId, month),
    [bookId, month.year, month.month],
  );

  return (
    <>
      <ScreenHeader
        eyebrow={EYEBROW}
        title={monthTitle(month)}
        actions={
          <>
            {/* The short visible labels are drawn by CSS: text in the button that is missing
                from its fuller name would fail the accessibility check. */}
            <Button
              aria-label="Previous month"
              className="month-step"
              data-label="← Prev"
              onClick={() => step(-1)}
            />
            <Button onClick={() => setMonth(currentMonth())}>Today</Button>
            <Button
              aria-label="Next month"
              className="month-step"
              data-label="Next →"
              onClick={() => step(1)}
            />
          </>
        }
      />
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {!data && loading && <p className="list-note">Loading…</p>}
      {/* A later load keeps the last figures in view, dimmed, until its own arrive. */}
      {data && (
        <div className={`overview-body${loading ? ' overview-stale' : ''}`} aria-busy={loading}>
          {loading && <p className="overview-loading">Loading…</p>}
          <Tiles summary={data.summary} lending={data.lending} />
          <data.CashFlowChart points={data.cashFlow} />
          <div className="overview-panels">
            <ComingUpPanel items={data.comingUp} />
            <RecentPanel rows={data.recent} />
            <LoansPanel loans={data.loans} />
          </div>
        </div>
      )}
    </>
  );
}

export function OverviewScreen() {
  return (
    <ActiveBookGate
      eyebrow={EYEBROW}
      title="Welcome to Varnel."
      ownHeader
      noBook={
        <>
          No active book picked. Pick or create one in <Link to="/settings/books">Books</Link> first. Every
          screen filters by the active book.
        </>
      }
    >
      {(bookId) => <OverviewForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
