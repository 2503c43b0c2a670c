import { useId, useState } from 'react';
import { Link, useParams } from 'react-router';
import { listAccounts, type Account } from '../../frame/tables/account';
import { localToday, shortDate } from '../../frame/dates';
import {
  AccountOptions,
  AddCard,
  Button,
  Chip,
  InputField,
  MoneyText,
  SelectField,
} from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useConfirmBoxDelete, useExclusiveAction, useKeyedLoad, useOpenerFocus } from '../../frame/hooks';
import { amountTyping, fmtINR, parseMoneyInput } from '../../frame/money';
import {
  insertTransaction,
  listInvestmentTransactions,
  softDeleteTransaction,
  type Transaction,
} from '../../frame/tables/transaction';
import { getInvestment, updateInvestment, type Investment } from '../../frame/tables/investment';
import { kindLabel } from './kinds';
import { EditInvestmentDialog } from './EditInvestmentDialog';
import { detailFigures, entriesText, signedMoney, signedPct } from './figures';
import { Tile } from './Tile';
import { ValueTile } from './ValueTile';
import { xirr, type XirrResult } from '../../frame/xirr';
import { holdingFlows, rateOf } from './flows';
import { holdingValueOn, holdingValueText, movesOfRows } from '../../frame/holdingValue';
import { XirrFigure } from './XirrFigure';
import { listHoldingUnitMoves, setUnits, type UnitMoveRow } from '../../frame/tables/holdingUnits';
import {
  checkSale,
  computeGains,
  pricePerUnit,
  readUnits,
  share,
  unitsHeld,
  unitsText,
} from '../../frame/capitalGains';
import { CapitalGainsView } from '../../frame/CapitalGainsView';
import { pageOf, Pager } from '../../frame/paging';
import '../../frame/lists.css';
import './investments.css';

interface Loaded {
  investment: Investment;
  rows: Transaction[];
  accounts: Account[];
  rate: XirrResult;
  /** Contributions and withdrawals with their units, oldest first. */
  unitMoves: UnitMoveRow[];
  /** The day the figures are for. */
  today: string;
}

async function loadHolding(id: string): Promise<Loaded> {
  const today = localToday();
  // The rows are asked beside the holding, and the accounts beside the rate: two round trips.
  const [investment, rows, unitMoves] = await Promise.all([
    getInvestment(id),
    listInvestmentTransactions(id),
    listHoldingUnitMoves(id),
  ]);
  if (!investment) throw new Error(`Investment ${id} not found.`);
  const [accounts, rate] = await Promise.all([
    listAccounts(investment.bookId),
    rateOf(holdingFlows(investment, rows, today), xirr),
  ]);
  return { investment, rows, accounts, rate, unitMoves, today };
}

// A long-running SIP has hundreds of rows; a page of them draws at once, the figures still
// count them all.
export const CONTRIBUTIONS_PAGE_SIZE = 25;

// A unit's price is shown to the paisa: whole rupees would hide most of it.
const PER_UNIT = { dec: 2 } as const;

const tone = (n: number) => (n >= 0 ? 'positive' : 'negative');

function BackLink() {
  return (
    <Link to="/investments" className="back-link">
      ← Investments
    </Link>
  );
}

type MoveType = 'investment_out' | 'investment_in';

export const UNITS_UNREADABLE = 'Units must be a number above zero with at most 4 decimals.';

function LogContribution({
  investment,
  accounts,
  unitMoves,
  accountId,
  setAccountId,
  onLogged,
  onError,
}: {
  investment: Investment;
  accounts: Account[];
  unitMoves: UnitMoveRow[];
  accountId: string;
  setAccountId(id: string): void;
  onLogged(): Promise<void>;
  onError(text: string): void;
}) {
  const [date, setDate] = useState(() => localToday());
  const [amount, setAmount] = useState('');
  const [units, setUnitsText] = useState('');
  const [type, setType] = useState<MoveType>('investment_out');
  const [notes, setNotes] = useState('');
  const ids = {
    date: useId(),
    type: useId(),
    amount: useId(),
    units: useId(),
    price: useId(),
    account: useId(),
    notes: useId(),
    title: useId(),
  };
  const withdrawal = type === 'investment_in';
  const typedUnits = units.trim() === '' ? null : readUnits(units);
  const typedAmount = (() => {
    try {
      return parseMoneyInput(amount);
    } catch {
      return null;
    }
  })();
  const price = typedAmount === null || typedAmount <= 0 ? null : pricePerUnit(typedAmount, typedUnits);
  const saving = useExclusiveAction(onError);
  const open = accounts.filter((a) => a.archived === 0);

  const submit = () => {
    if (!accountId) return onError('Pick an account.');
    let amountMinor: number;
    try {
      amountMinor = parseMoneyInput(amount);
    } catch (e) {
      return onError(errorText(e));
    }
    if (amountMinor <= 0) return onError('Amount must be greater than zero.');
    if (!date) return onError('Pick a date.');
    const unitsE4 = units.trim() === '' ? null : readUnits(units);
    if (units.trim() !== '' && unitsE4 === null) return onError(UNITS_UNREADABLE);
    if (withdrawal && unitsE4 !== null) {
      const refused = checkSale(unitMoves, date, unitsE4);
      if (refused !== null) return onError(refused);
    }
    void saving.run(async () => {
      const trimmed = notes.trim();
      const txnId = await insertTransaction({
        bookId: investment.bookId,
        date,
        amountMinor,
        type,
        accountId,
        investmentId: investment.id,
        notes: trimmed === '' ? null : trimmed,
      });
      // Two writes: should the units not land, the row goes too, so nothing half-logged stays.
      if (unitsE4 !== null) {
        let written = false;
        try {
          written = await setUnits(investment.bookId, txnId, unitsE4);
        } finally {
          if (!written) await softDeleteTransaction(txnId);
        }
        if (!written) throw new Error('The units could not be saved; nothing was logged.');
      }
      setAmount('');
      setUnitsText('');
      setNotes('');
      setDate(localToday());
      await onLogged();
    }, 'log');
  };

  return (
    <AddCard
      title={withdrawal ? 'Log a withdrawal' : 'Log a contribution'}
      titleId={ids.title}
      submitVariant="accent"
      submitLabel={saving.busy ? 'Saving...' : 'Save'}
      disabled={amount.trim() === ''}
      busy={saving.busy}
      onSubmit={submit}
    >
      <InputField
        label="Date"
        id={ids.date}
        type="date"
        value={date}
        onChange={(e) => setDate(e.target.value)}
      />
      <SelectField
        label="Type"
        id={ids.type}
        value={type}
        onChange={(e) => setType(e.target.value as MoveType)}
      >
        <option value="investment_out">Contribution</option>
        <option value="investment_in">Withdrawal</option>
      </SelectField>
      <InputField
        label="Amount"
        id={ids.amount}
        className="num"
        inputMode="decimal"
        placeholder="e.g. 5000"
        value={amount}
        onChange={(e) => setAmount(amountTyping(e.target.value))}
      />
      <InputField
        label="Units"
        id={ids.units}
        className="num"
        inputMode="decimal"
        placeholder="e.g. 12.5"
        aria-describedby={ids.price}
        value={units}
        onChange={(e) => setUnitsText(e.target.value.replace(/[^\d.,]/g, ''))}
      />
      <p className="hint inv-unit-price" id={ids.price} aria-live="polite">
        {price === null ? 'Units optional' : `${fmtINR(price, PER_UNIT)} a unit`}
      </p>
      <SelectField
        label={withdrawal ? 'To account' : 'From account'}
        id={ids.account}
        fieldClassName="field-grow"
        value={accountId}
        onChange={(e) => setAccountId(e.target.value)}
      >
        <AccountOptions accounts={open} empty="Pick account..." />
      </SelectField>
      <InputField
        label="Notes"
        id={ids.notes}
        fieldClassName="field-grow"
        placeholder="optional"
        maxLength={120}
        value={notes}
        onChange={(e) => setNotes(e.target.value)}
      />
    </AddCard>
  );
}

function Contributions({
  rows,
  accounts,
  unitsOf,
  onDelete,
}: {
  rows: Transaction[];
  accounts: Account[];
  unitsOf: ReadonlyMap<string, number>;
  onDelete(row: Transaction): void;
}) {
  const titleId = useId();
  const [page, setPage] = useState(1);
  const { shown, current, pages } = pageOf(rows, page, CONTRIBUTIONS_PAGE_SIZE);
  const names = new Map(accounts.map((a) => [a.id, a.name]));
  return (
    <section className="inv-contributions" aria-labelledby={titleId}>
      <h2 className="card-title" id={titleId}>
        Contributions ({rows.length})
      </h2>
      {rows.length === 0 ? (
        <p className="list-note">No contributions logged yet. Add the first one above.</p>
      ) : (
        <>
          <div className="inv-table-wrap">
            <table className="inv-table" aria-labelledby={titleId}>
              <thead>
                <tr>
                  <th scope="col">Date</th>
                  <th scope="col">From account</th>
                  <th scope="col">Type</th>
                  <th scope="col" className="amount">
                    Amount
                  </th>
                  <th scope="col" className="amount">
                    Units
                  </th>
                  <th scope="col">Notes</th>
                  <th scope="col" className="inv-action">
                    <span className="sr-only">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {shown.map((row) => {
                  const withdrawal = row.type === 'investment_in';
                  return (
                    <tr key={row.id}>
                      <td className="num">{shortDate(row.date)}</td>
                      <td>{names.get(row.accountId) ?? '—'}</td>
                      <td>{withdrawal ? <Chip tone="warn">Withdrawal</Chip> : <Chip>Contribution</Chip>}</td>
                      <td className={`amount amount-${withdrawal ? 'negative' : 'positive'}`}>
                        {withdrawal ? '\u2212' : '+'}
                        <MoneyText value={row.amountMinor} />
                      </td>
                      <td className="amount num">{unitsCell(unitsOf.get(row.id), row.amountMinor)}</td>
                      <td className="notes-cell" title={row.notes ?? undefined}>
                        {row.notes ? row.notes : '—'}
                      </td>
                      <td className="inv-action">
                        <Button size="small" onClick={() => onDelete(row)}>
                          Delete
                        </Button>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
          <Pager label="Contribution pages" current={current} pages={pages} onPage={setPage} />
        </>
      )}
    </section>
  );
}

function unitsCell(unitsE4: number | undefined, amountMinor: number): string {
  if (unitsE4 === undefined) return '—';
  const price = pricePerUnit(amountMinor, unitsE4);
  return price === null ? unitsText(unitsE4) : `${unitsText(unitsE4)} @ ${fmtINR(price, PER_UNIT)}`;
}

/** Units held, their average cost, and what a unit is worth by the value typed. */
function UnitFigures({ unitMoves, valueMinor }: { unitMoves: UnitMoveRow[]; valueMinor: number | null }) {
  if (!unitMoves.some((m) => m.unitsE4 != null)) return null;
  const held = unitsHeld(computeGains(unitMoves, null).lots);
  const perUnit = valueMinor === null || held.unitsE4 === 0 ? null : share(valueMinor, 10000, held.unitsE4);
  return (
    <div className="inv-tiles inv-detail-tiles">
      <Tile label="Units held" hint={`cost ${fmtINR(held.costMinor)}`}>
        <span className="num">{unitsText(held.unitsE4)}</span>
      </Tile>
      <Tile label="Average cost per unit">
        {held.averageCostMinor === null ? '—' : <MoneyText value={held.averageCostMinor} opts={PER_UNIT} />}
      </Tile>
      <Tile label="Value per unit" hint={perUnit === null ? 'Type a current value to see it' : undefined}>
        {perUnit === null ? '—' : <MoneyText value={perUnit} opts={PER_UNIT} />}
      </Tile>
    </div>
  );
}

const DELETE_QUESTION = 'Delete this contribution? The Invested total updates immediately.';

function InvestmentDetail({ id }: { id: string }) {
  const [accountId, setAccountId] = useState('');
  const { data, error, setError, loading, reload } = useKeyedLoad(() => loadHolding(id), [id], {
    onLoaded: ({ accounts }) =>
      setAccountId((chosen) => chosen || (accounts.find((a) => a.archived === 0)?.id ?? '')),
  });
  const [editing, setEditing] = useState(false);
  const deleting = useConfirmBoxDelete<Transaction>(
    DELETE_QUESTION,
    (row) => softDeleteTransaction(row.id),
    () => reload(true),
    setError,
  );
  const focus = useOpenerFocus();

  const errorCard = error && (
    <div className="error-box screen-error" role="alert">
      {error}
    </div>
  );

  if (data === null) {
    return (
      <>
        <BackLink />
        {errorCard}
        {loading && (
          <p className="list-note" aria-busy="true">
            Loading...
          </p>
        )}
      </>
    );
  }

  const { investment, rows, accounts, rate, unitMoves, today } = data;
  const unitsOf = new Map(
    unitMoves.flatMap((m) => (m.unitsE4 == null ? [] : [[m.txnId, m.unitsE4] as const])),
  );
  const value = holdingValueOn(investment, movesOfRows(rows), today, today);
  const valueMinor = value?.valueMinor ?? investment.currentValueMinor;
  const f = detailFigures(valueMinor, rows);

  const saveValue = async (text: string) => {
    try {
      const currentValueMinor = parseMoneyInput(text);
      await updateInvestment(investment.id, { currentValueMinor });
    } catch (e) {
      setError(errorText(e));
      return false;
    }
    await reload(true);
    return true;
  };

  const closeEdit = () => {
    setEditing(false);
    focus.restore();
  };

  return (
    <>
      <BackLink />
      <header className="screen-header">
        <div className="screen-header-row">
          <div>
            <div className="eyebrow">Varnel · Investments</div>
            <div className="inv-title-row">
              <h1 className="screen-title">{investment.name}</h1>
              <Chip>{kindLabel(investment.kind)}</Chip>
            </div>
          </div>
          <div className="screen-actions">
            <Button
              onClick={() => {
                focus.remember();
                setEditing(true);
              }}
            >
              Edit
            </Button>
          </div>
        </div>
      </header>
      {errorCard}
      <div className="inv-tiles inv-tiles-4 inv-detail-tiles">
        <Tile label="Invested" hint={entriesText(f.entries)}>
          {f.entries === 0 ? (
            <span className="inv-tile-none">No contributions yet</span>
          ) : (
            <MoneyText value={f.investedMinor} />
          )}
        </Tile>
        <ValueTile
          valueMinor={valueMinor}
          since={value === null ? null : holdingValueText(value, today)}
          onSave={saveValue}
        />
        <Tile label="Gain" hint={f.gainPct === null ? undefined : signedPct(f.gainPct)}>
          {f.gainMinor === null ? (
            '—'
          ) : (
            <span className={`money amount-${tone(f.gainMinor)}`}>{signedMoney(f.gainMinor)}</span>
          )}
        </Tile>
        <Tile label="XIRR">
          <XirrFigure result={rate} />
        </Tile>
      </div>
      <UnitFigures unitMoves={unitMoves} valueMinor={value?.valueMinor ?? null} />
      <LogContribution
        investment={investment}
        accounts={accounts}
        unitMoves={unitMoves}
        accountId={accountId}
        setAccountId={setAccountId}
        onLogged={() => reload(true)}
        onError={setError}
      />
      <Contributions rows={rows} accounts={accounts} unitsOf={unitsOf} onDelete={deleting.ask} />
      {unitMoves.some((m) => m.type === 'investment_in') && (
        <CapitalGainsView
          holdings={[{ id: investment.id, name: investment.name, kind: investment.kind }]}
          moves={unitMoves}
          fileName={`varnel-capital-gains-${investment.name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`}
        />
      )}
      {editing && (
        <EditInvestmentDialog
          investment={investment}
          onSaved={async () => {
            closeEdit();
            await reload(true);
          }}
          onClose={closeEdit}
        />
      )}
    </>
  );
}

export function InvestmentDetailScreen() {
  const { id = '' } = useParams();
  // Keyed on the id: nothing typed for one holding carries over to another.
  return <InvestmentDetail key={id} id={id} />;
}
