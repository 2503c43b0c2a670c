import { createContext, useContext, type ReactNode } from 'react';
import { Link, useNavigate } from 'react-router';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { Button, Chip, MoneyText } from '../../frame/elements';
import { useConfirmBoxDelete, useKeyedLoad, useSettled } from '../../frame/hooks';
import { AddHolding } from './AddHolding';
import { AllocationDonut } from './AllocationDonut';
import { listInvestments, softDeleteInvestment, type Investment } from '../../frame/tables/investment';
import { investedByInvestment, type Invested } from './data';
import { localToday } from '../../frame/dates';
import { holdingValueOn, holdingValueText, movesSinceValue, type DatedMove } from '../../frame/holdingValue';
import { BOOK_INVESTMENT_FLOWS_SQL } from '../../frame/tables/transaction';
import { xirrOfRows } from '../../frame/xirr';
import { listRates, type ListRates } from './flows';
import { XirrFigure } from './XirrFigure';
import { kindColour, kindLabel } from './kinds';
import { allocationSlices, entriesText, holdingFigures, signedMoney, signedPct, summarize } from './figures';
import { Tile } from './Tile';
import '../../frame/lists.css';
import './investments.css';

/** A holding with its value today in place of the value typed, and how that was reached. */
interface Valued extends Investment {
  valueText: string | null;
}

interface Loaded {
  /** Each at its value today: the last value typed plus what moved since. */
  holdings: Valued[];
  invested: Map<string, Invested>;
  /** Asked with the read and drawn when it comes: the table does not wait for the rates. */
  rates: Promise<ListRates>;
}

// The rates are worked out where the rows are: the back end reads the holdings' flows itself, so
// a list of fifty holdings sends their closing values and gets back fifty-one rates.
function loadRates(
  bookId: string,
  holdings: Investment[],
  invested: Map<string, Invested>,
  moves: Map<string, DatedMove[]>,
  today: string,
): Promise<ListRates> {
  return listRates(
    holdings,
    (id) => invested.get(id)?.putInCount ?? 0,
    (id) => moves.get(id) ?? [],
    today,
    (closing) => xirrOfRows(BOOK_INVESTMENT_FLOWS_SQL, [bookId], closing),
  );
}

async function loadHoldings(bookId: string): Promise<Loaded> {
  const today = localToday();
  const [holdings, invested, moves] = await Promise.all([
    listInvestments(bookId),
    investedByInvestment(bookId),
    movesSinceValue(bookId),
  ]);
  const valued = holdings.map((h) => {
    const value = holdingValueOn(h, moves.get(h.id) ?? [], today, today);
    return value === null
      ? { ...h, valueText: null }
      : { ...h, currentValueMinor: value.valueMinor, valueText: holdingValueText(value, today) };
  });
  return { holdings: valued, invested, rates: loadRates(bookId, holdings, invested, moves, today) };
}

const tone = (minor: number) => (minor >= 0 ? 'positive' : 'negative');

/** The rate's place while it is being worked out: as tall as a figure, and named for a screen reader. */
function XirrPending() {
  return (
    <span className="inv-xirr-pending">
      <span aria-hidden="true">…</span>
      <span className="sr-only">Working out</span>
    </span>
  );
}

// The rates come after the table is drawn. Held here, their arrival redraws only the figures
// that show them, not every row, the tiles and the donut.
const RatesContext = createContext<ListRates | null>(null);

function RatesOf({ rates, children }: { rates: Promise<ListRates> | undefined; children: ReactNode }) {
  return <RatesContext value={useSettled(rates)}>{children}</RatesContext>;
}

function HoldingRate({ id }: { id: string }) {
  const rate = useContext(RatesContext)?.perHolding.get(id);
  return rate ? <XirrFigure result={rate} /> : <XirrPending />;
}

function PortfolioRate() {
  const portfolio = useContext(RatesContext)?.portfolio;
  return portfolio ? <XirrFigure result={portfolio} /> : <XirrPending />;
}

function SummaryTiles({ holdings, invested }: { holdings: Valued[]; invested: Map<string, Invested> }) {
  const s = summarize(holdings, invested);
  const counted = `${s.known} of ${s.total}`;
  return (
    <section className="inv-summary" aria-label="Summary">
      <div className="inv-tiles inv-tiles-4">
        <Tile label="Invested" hint={s.partial ? `${counted} holdings` : undefined}>
          {s.known === 0 ? (
            <span className="inv-tile-none">No contributions yet</span>
          ) : (
            <MoneyText value={s.investedMinor} />
          )}
        </Tile>
        <Tile label="Current value">
          <MoneyText value={s.currentTotalMinor} />
        </Tile>
        <Tile
          label={s.partial ? `Gain (${counted})` : 'Gain'}
          hint={s.known > 0 && s.gainPct !== null ? signedPct(s.gainPct) : undefined}
        >
          {s.known === 0 ? (
            <span className="inv-tile-none">Log a contribution first</span>
          ) : (
            <span className={`money amount-${tone(s.gainMinor)}`}>{signedMoney(s.gainMinor)}</span>
          )}
        </Tile>
        <Tile label="Portfolio XIRR">
          <PortfolioRate />
        </Tile>
      </div>
      <AllocationDonut slices={allocationSlices(holdings)} />
    </section>
  );
}

function HoldingRow({
  holding,
  invested,
  onDelete,
}: {
  holding: Valued;
  invested: Invested | undefined;
  onDelete(holding: Investment): void;
}) {
  const navigate = useNavigate();
  const f = holdingFigures(holding.currentValueMinor, invested);
  const to = `/investments/${encodeURIComponent(holding.id)}`;
  return (
    <tr
      className="inv-row"
      title="Click to open detail"
      onClick={(e) => {
        // The name is a link and Delete a button; both handle their own clicks.
        if ((e.target as HTMLElement).closest('a, button')) return;
        void navigate(to);
      }}
    >
      <td>
        <span className="inv-holding">
          <span className="colour-dot" style={{ background: kindColour(holding.kind) }} aria-hidden="true" />
          <Link className="inv-name" to={to}>
            {holding.name}
          </Link>
          <Chip>{kindLabel(holding.kind)}</Chip>
          {f.count > 0 && <span className="hint">{entriesText(f.count)}</span>}
        </span>
      </td>
      <td className="amount">
        {f.count > 0 ? <MoneyText value={f.investedMinor} /> : <span className="inv-none">No entries</span>}
      </td>
      <td className="amount">
        <MoneyText value={holding.currentValueMinor} />
        {holding.valueText && <span className="hint inv-value-since">{holding.valueText}</span>}
      </td>
      <td className={f.gainMinor === null ? 'amount' : `amount amount-${tone(f.gainMinor)}`}>
        {f.gainMinor === null ? '—' : signedMoney(f.gainMinor)}
      </td>
      <td className={f.gainPct === null ? 'amount' : `amount amount-${tone(f.gainPct)}`}>
        {f.gainPct === null ? '—' : signedPct(f.gainPct)}
      </td>
      <td className="amount">
        <HoldingRate id={holding.id} />
      </td>
      <td className="inv-action">
        <Button size="small" aria-label={`Delete ${holding.name}`} onClick={() => onDelete(holding)}>
          Delete
        </Button>
      </td>
    </tr>
  );
}

const DELETE_QUESTION =
  'Soft-delete this investment? Linked contribution transactions stay in the DB; the holding vanishes from this list.';

function InvestmentsForBook({ bookId }: { bookId: string }) {
  const { data, error, setError, reload } = useKeyedLoad(() => loadHoldings(bookId), [bookId]);
  const deleting = useConfirmBoxDelete<Investment>(
    DELETE_QUESTION,
    (h) => softDeleteInvestment(h.id),
    () => reload(true),
    setError,
  );

  return (
    <RatesOf rates={data?.rates}>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {data && data.holdings.length > 0 && <SummaryTiles holdings={data.holdings} invested={data.invested} />}
      <AddHolding bookId={bookId} onAdded={() => reload(true)} onError={setError} />
      {data === null ? (
        <p className="list-note" aria-busy="true">
          Loading...
        </p>
      ) : data.holdings.length === 0 ? (
        <p className="list-note">No investments in this book yet. Add your first one above.</p>
      ) : (
        <div className="inv-table-wrap">
          <table className="inv-table" aria-label="Holdings">
            <thead>
              <tr>
                <th scope="col">Holding</th>
                <th scope="col" className="amount">
                  Invested
                </th>
                <th scope="col" className="amount">
                  Current value
                </th>
                <th scope="col" className="amount">
                  Gain
                </th>
                <th scope="col" className="amount">
                  Gain %
                </th>
                <th scope="col" className="amount inv-xirr-col">
                  XIRR
                </th>
                <th scope="col" className="inv-action">
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {data.holdings.map((holding) => (
                <HoldingRow
                  key={holding.id}
                  holding={holding}
                  invested={data.invested.get(holding.id)}
                  onDelete={deleting.ask}
                />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </RatesOf>
  );
}

export function InvestmentsScreen() {
  return (
    <ActiveBookGate
      eyebrow="Varnel · Investments"
      title="Investments"
      lead="Add a holding (name and kind), then log each contribution with a date. The app sums them. Type in the current value when your broker app updates, and the gain shows up."
    >
      {(bookId) => <InvestmentsForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
