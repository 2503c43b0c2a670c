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
import { amountTyping, parseMoneyInput } from '../../frame/money';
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
import { pageOf, Pager } from '../../frame/paging';
import '../../frame/lists.css';
import './investments.css';

interface Loaded {
  investment: Investment;
  rows: Transaction[];
  accounts: Account[];
  rate: XirrResult;
  /** The day the figures are for. */
  today: string;
}

async function loadHolding(id: string): Promise<Loaded> {
  const today = localToday();
  // The rows are asked beside the holding, and the accounts beside the rate: two round trips.
  const [investment, rows] = await Promise.all([getInvestment(id), listInvestmentTransactions(id)]);
  if (!investment) throw new Error(`Investment ${id} not found.`);
  const [accounts, rate] = await Promise.all([
    listAccounts(investment.bookId),
    rateOf(holdingFlows(investment, rows, today), xirr),
  ]);
  return { investment, rows, accounts, rate, today };
}

// A long-running SIP has hundreds of rows; a page of them draws at once, the figures still
// count them all.
export const CONTRIBUTIONS_PAGE_SIZE = 25;

const tone = (n: number) => (n >= 0 ? 'positive' : 'negative');

function BackLink() {
  return (
    <Link to="/investments" className="back-link">
      ← Investments
    </Link>
  );
}

function LogContribution({
  investment,
  accounts,
  accountId,
  setAccountId,
  onLogged,
  onError,
}: {
  investment: Investment;
  accounts: Account[];
  accountId: string;
  setAccountId(id: string): void;
  onLogged(): Promise<void>;
  onError(text: string): void;
}) {
  const [date, setDate] = useState(() => localToday());
  const [amount, setAmount] = useState('');
  const [notes, setNotes] = useState('');
  const ids = { date: useId(), amount: useId(), account: useId(), notes: useId(), title: useId() };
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
    void saving.run(async () => {
      const trimmed = notes.trim();
      await insertTransaction({
        bookId: investment.bookId,
        date,
        amountMinor,
        type: 'investment_out',
        accountId,
        investmentId: investment.id,
        notes: trimmed === '' ? null : trimmed,
      });
      setAmount('');
      setNotes('');
      setDate(localToday());
      await onLogged();
    }, 'log');
  };

  return (
    <AddCard
      title="Log a contribution"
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
      <InputField
        label="Amount"
        id={ids.amount}
        className="num"
        inputMode="decimal"
        placeholder="e.g. 5000"
        value={amount}
        onChange={(e) => setAmount(amountTyping(e.target.value))}
      />
      <SelectField
        label="From account"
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
  onDelete,
}: {
  rows: Transaction[];
  accounts: Account[];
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

  const { investment, rows, accounts, rate, today } = data;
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
      <LogContribution
        investment={investment}
        accounts={accounts}
        accountId={accountId}
        setAccountId={setAccountId}
        onLogged={() => reload(true)}
        onError={setError}
      />
      <Contributions rows={rows} accounts={accounts} onDelete={deleting.ask} />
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
