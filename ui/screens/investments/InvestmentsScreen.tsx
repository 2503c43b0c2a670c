import { useId, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { Button, Card, Chip, ConfirmDialog, Field, InputField, MoneyText } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { amountTyping, parseMoneyInput } from '../../frame/money';
import { AllocationDonut } from './AllocationDonut';
import {
  insertInvestment,
  listInvestments,
  softDeleteInvestment,
  type Investment,
} from '../../frame/tables/investment';
import { investedByInvestment, type Invested } from './data';
import { DEFAULT_INVESTMENT_KIND, kindColour, kindLabel } from './kinds';
import { allocationSlices, entriesText, holdingFigures, signedMoney, signedPct, summarize } from './figures';
import { KindSelect } from './KindSelect';
import { Tile } from './Tile';
import { useConfirmedDelete } from './useConfirmedDelete';
import '../../frame/lists.css';
import './investments.css';

interface Loaded {
  holdings: Investment[];
  invested: Map<string, Invested>;
}

async function loadHoldings(bookId: string): Promise<Loaded> {
  const [holdings, invested] = await Promise.all([listInvestments(bookId), investedByInvestment(bookId)]);
  return { holdings, invested };
}

const tone = (minor: number) => (minor >= 0 ? 'positive' : 'negative');

function SummaryTiles({ holdings, invested }: Loaded) {
  const s = summarize(holdings, invested);
  const counted = `${s.known} of ${s.total}`;
  return (
    <section className="inv-summary" aria-label="Summary">
      <div className="inv-tiles">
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
      </div>
      <AllocationDonut slices={allocationSlices(holdings)} />
    </section>
  );
}

function AddHolding({
  bookId,
  onAdded,
  onError,
}: {
  bookId: string;
  onAdded(): Promise<void>;
  onError(text: string): void;
}) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState(DEFAULT_INVESTMENT_KIND);
  const [value, setValue] = useState('');
  const ids = { name: useId(), kind: useId(), value: useId() };
  const adding = useExclusiveAction(onError);

  const add = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    let currentValueMinor: number;
    try {
      currentValueMinor = parseMoneyInput(value);
    } catch (e) {
      onError(errorText(e));
      return;
    }
    void adding.run(async () => {
      await insertInvestment({ bookId, name: trimmed, kind, currentValueMinor });
      setName('');
      setValue('');
      onError('');
      await onAdded();
    }, 'add');
  };

  return (
    <Card className="add-card">
      <h2 className="card-title">Add a holding</h2>
      <form
        className="add-form"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <InputField
          label="Name"
          id={ids.name}
          fieldClassName="field-grow"
          placeholder="e.g. Index Fund"
          maxLength={64}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <Field label="Kind" id={ids.kind}>
          <KindSelect id={ids.kind} value={kind} onChange={setKind} />
        </Field>
        <InputField
          label="Current value"
          id={ids.value}
          fieldClassName="field-grow"
          className="num"
          inputMode="decimal"
          placeholder="Current value (optional)"
          value={value}
          onChange={(e) => setValue(amountTyping(e.target.value))}
        />
        <Button
          variant="primary"
          type="submit"
          disabled={!name.trim() || adding.busy}
          aria-busy={adding.busy}
        >
          Add
        </Button>
      </form>
    </Card>
  );
}

function HoldingRow({
  holding,
  invested,
  onDelete,
}: {
  holding: Investment;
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
      </td>
      <td className={f.gainMinor === null ? 'amount' : `amount amount-${tone(f.gainMinor)}`}>
        {f.gainMinor === null ? '—' : signedMoney(f.gainMinor)}
      </td>
      <td className={f.gainPct === null ? 'amount' : `amount amount-${tone(f.gainPct)}`}>
        {f.gainPct === null ? '—' : signedPct(f.gainPct)}
      </td>
      <td className="inv-action">
        <Button size="small" aria-label={`Delete ${holding.name}`} onClick={() => onDelete(holding)}>
          Delete
        </Button>
      </td>
    </tr>
  );
}

function InvestmentsForBook({ bookId }: { bookId: string }) {
  const { data, error, setError, reload } = useKeyedLoad(() => loadHoldings(bookId), [bookId]);
  const deleting = useConfirmedDelete<Investment>(
    (h) => softDeleteInvestment(h.id),
    () => reload(true),
    setError,
  );

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {data && data.holdings.length > 0 && <SummaryTiles {...data} />}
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
      {deleting.pending && (
        <ConfirmDialog
          title="Delete investment"
          message="Soft-delete this investment? Linked contribution transactions stay in the DB; the holding vanishes from this list."
          busy={deleting.busy}
          onConfirm={deleting.confirm}
          onCancel={deleting.cancel}
        />
      )}
    </>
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
