import { useId, useMemo, useState } from 'react';
import { Link, useNavigate } from 'react-router';
import { listAccounts, type Account } from '../../frame/accounts';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import {
  accountLabel,
  Button,
  Card,
  Chip,
  ConfirmDialog,
  InputField,
  MoneyText,
  SelectField,
} from '../../frame/elements';
import { localToday } from '../../frame/dates';
import { errorText } from '../../frame/errors';
import { useExclusiveAction, useKeyedLoad, useReturnFocus } from '../../frame/hooks';
import { RenameField } from '../../frame/RenameField';
import { loanHasTransactionBetween } from '../../frame/transactions';
import { insertLoan, listLoans, LOAN_KINDS, softDeleteLoan, updateLoan, type Loan } from './data';
import { MarkEmiPaidDialog } from './MarkEmiPaidDialog';
import {
  amountTyping,
  aprText,
  aprTyping,
  digitsTyping,
  emiMonth,
  kindLabel,
  readNewLoan,
  type EmiMonth,
} from './rules';
import '../../frame/lists.css';
import './loans.css';

interface Loaded {
  loans: Loan[];
  accounts: Account[];
}

async function loadLoans(bookId: string): Promise<Loaded> {
  const [loans, accounts] = await Promise.all([listLoans(bookId), listAccounts(bookId)]);
  return { loans, accounts };
}

interface EmiAsk {
  loan: Loan;
  month: EmiMonth;
  alreadyLogged: boolean;
}

function ReturnFocus() {
  useReturnFocus();
  return null;
}

const DELETE_MESSAGE =
  'Soft-delete this loan? Linked EMI transactions stay in the DB; the loan vanishes from lists.';

function AddLoanForm({
  accounts,
  busy,
  onCreate,
}: {
  accounts: ReadonlyArray<Account>;
  busy: boolean;
  onCreate(read: () => ReturnType<typeof readNewLoan>, clear: () => void): void;
}) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<string>('mortgage');
  const [chosenAccount, setAccountId] = useState<string | null>(null);
  const [revolving, setRevolving] = useState(false);
  const [principal, setPrincipal] = useState('');
  const [apr, setApr] = useState('');
  const [tenure, setTenure] = useState('');
  const [emi, setEmi] = useState('');
  const [startDate, setStartDate] = useState(localToday);
  const ids = {
    name: useId(),
    kind: useId(),
    account: useId(),
    principal: useId(),
    apr: useId(),
    tenure: useId(),
    emi: useId(),
    start: useId(),
  };
  const live = accounts.filter((a) => a.archived !== 1);
  // Until one is chosen, the first live account of the list stands in.
  const accountId = chosenAccount ?? live[0]?.id ?? '';

  const chooseKind = (value: string) => {
    setKind(value);
    const card = value === 'credit_card';
    setRevolving(card);
    if (card) {
      setTenure('');
      setEmi('');
    }
  };
  const toggleRevolving = (on: boolean) => {
    setRevolving(on);
    if (on) {
      setTenure('');
      setEmi('');
    }
  };
  const clear = () => {
    setName('');
    setPrincipal('');
    setApr('');
    setTenure('');
    setEmi('');
  };

  return (
    <Card className="add-card">
      <h2 className="card-title">Add a loan</h2>
      <form
        className="add-form loan-form"
        onSubmit={(e) => {
          e.preventDefault();
          onCreate(
            () => readNewLoan({ name, kind, accountId, revolving, principal, apr, tenure, emi, startDate }),
            clear,
          );
        }}
      >
        <InputField
          label="Name"
          id={ids.name}
          fieldClassName="field-grow"
          placeholder="e.g. Home loan"
          maxLength={64}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <SelectField label="Kind" id={ids.kind} value={kind} onChange={(e) => chooseKind(e.target.value)}>
          {LOAN_KINDS.map((k) => (
            <option key={k.value} value={k.value}>
              {k.label}
            </option>
          ))}
        </SelectField>
        <SelectField
          label="EMI account"
          id={ids.account}
          fieldClassName="field-grow"
          value={accountId}
          onChange={(e) => setAccountId(e.target.value)}
        >
          <option value="">Pick account…</option>
          {live.map((a) => (
            <option key={a.id} value={a.id}>
              {accountLabel(a)}
            </option>
          ))}
        </SelectField>
        <label className="check-row loan-check">
          <input type="checkbox" checked={revolving} onChange={(e) => toggleRevolving(e.target.checked)} />
          Revolving (credit card)
        </label>
        <InputField
          label="Principal"
          id={ids.principal}
          className="num"
          inputMode="decimal"
          value={principal}
          onChange={(e) => setPrincipal(amountTyping(e.target.value))}
        />
        <InputField
          label="APR %"
          id={ids.apr}
          fieldClassName="field-short"
          className="num"
          inputMode="decimal"
          value={apr}
          onChange={(e) => setApr(aprTyping(e.target.value))}
        />
        {!revolving && (
          <>
            <InputField
              label="Tenure mo"
              id={ids.tenure}
              fieldClassName="field-short"
              className="num"
              inputMode="numeric"
              value={tenure}
              onChange={(e) => setTenure(digitsTyping(e.target.value))}
            />
            <InputField
              label="EMI / payment"
              id={ids.emi}
              className="num"
              inputMode="decimal"
              value={emi}
              onChange={(e) => setEmi(amountTyping(e.target.value))}
            />
          </>
        )}
        <InputField
          label="Start date"
          id={ids.start}
          type="date"
          value={startDate}
          onChange={(e) => setStartDate(e.target.value)}
        />
        <Button
          variant="primary"
          type="submit"
          disabled={!name.trim() || !accountId || busy}
          aria-busy={busy}
        >
          Create loan
        </Button>
      </form>
    </Card>
  );
}

function LoanCard({
  loan,
  accountName,
  renaming,
  onOpen,
  onMarkPaid,
  onRename,
  onSaveName,
  onCancelRename,
  onDelete,
}: {
  loan: Loan;
  accountName: string;
  renaming: boolean;
  onOpen(): void;
  onMarkPaid(): void;
  onRename(): void;
  onSaveName(name: string): Promise<boolean>;
  onCancelRename(): void;
  onDelete(): void;
}) {
  const revolving = loan.revolving === 1;
  const label = kindLabel(loan.kind);
  return (
    <Card className="row-card loan-card">
      {!renaming && (
        // Covers the card, so a click anywhere but the actions opens the loan.
        <Link
          to={`/loans/${encodeURIComponent(loan.id)}`}
          className="loan-open"
          aria-label={`Open ${loan.name} loan detail`}
          title="Open detail"
          onKeyDown={(e) => {
            if (e.key === ' ') {
              e.preventDefault();
              onOpen();
            }
          }}
        />
      )}
      <div className="loan-card-body">
        <div className="row-main">
          {renaming ? (
            <RenameField
              initial={loan.name}
              label="Loan name"
              onSave={onSaveName}
              onCancel={onCancelRename}
            />
          ) : (
            <span className="row-name">{loan.name}</span>
          )}
          <Chip data-testid="kind">{label ?? ''}</Chip>
          {revolving && <Chip tone="warn">revolving</Chip>}
          {loan.status !== 'active' && (
            <Chip tone={loan.status === 'closed' ? 'positive' : 'negative'}>{loan.status}</Chip>
          )}
        </div>
        <dl className="loan-stats">
          <div>
            <dt>Principal</dt>
            <dd>
              <MoneyText value={loan.principalMinor} />
            </dd>
          </div>
          <div>
            <dt>EMI</dt>
            <dd>{loan.emiMinor === 0 ? '—' : <MoneyText value={loan.emiMinor} />}</dd>
          </div>
          <div>
            <dt>APR</dt>
            <dd className="num">{aprText(loan.interestApr)}</dd>
          </div>
          <div>
            <dt>Tenure</dt>
            <dd className="num">{loan.tenureMonths === 0 ? '—' : `${loan.tenureMonths} mo`}</dd>
          </div>
          <div>
            <dt>Account</dt>
            <dd>{accountName}</dd>
          </div>
        </dl>
      </div>
      <div className="row-actions loan-actions">
        {!renaming && !revolving && loan.status === 'active' && (
          <Button size="small" onClick={onMarkPaid}>
            Mark EMI paid
          </Button>
        )}
        {!renaming && (
          <Button size="small" onClick={onRename}>
            Rename
          </Button>
        )}
        <Button size="small" onClick={onDelete}>
          Delete
        </Button>
      </div>
    </Card>
  );
}

function LoansForBook({ bookId }: { bookId: string }) {
  const navigate = useNavigate();
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<Loan | null>(null);
  const [emiAsk, setEmiAsk] = useState<EmiAsk | null>(null);
  const { data: shown, error, setError, reload } = useKeyedLoad(() => loadLoans(bookId), [bookId]);
  const changes = useExclusiveAction(setError);
  const deletion = useExclusiveAction(setError);
  const asking = useExclusiveAction(setError);
  const accountNames = useMemo(
    () => new Map((shown?.accounts ?? []).map((a) => [a.id, a.name])),
    [shown?.accounts],
  );
  const liveAccounts = useMemo(
    () => (shown?.accounts ?? []).filter((a) => a.archived !== 1),
    [shown?.accounts],
  );

  const create = (read: () => ReturnType<typeof readNewLoan>, clear: () => void) => {
    let terms: ReturnType<typeof readNewLoan>;
    try {
      terms = read();
    } catch (e) {
      setError(errorText(e));
      return;
    }
    if (!terms) return;
    const loan = terms;
    void changes.run(async () => {
      await insertLoan({ bookId, ...loan });
      clear();
      await reload(true);
    }, 'create');
  };

  const rename = async (id: string, name: string) => {
    try {
      await updateLoan(id, { name });
      setRenamingId(null);
      await reload(true);
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    }
  };

  const askEmi = (loan: Loan) =>
    void asking.run(async () => {
      const month = emiMonth();
      const alreadyLogged = await loanHasTransactionBetween(loan.id, month.first, month.last).catch(
        () => false,
      );
      setEmiAsk({ loan, month, alreadyLogged });
    }, 'ask');

  const confirmDelete = (loan: Loan) =>
    deletion.run(async () => {
      await softDeleteLoan(loan.id);
      setDeleting(null);
      await reload(true);
    });

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      <AddLoanForm accounts={shown?.accounts ?? []} busy={changes.busy} onCreate={create} />

      {shown === null ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : shown.loans.length === 0 ? (
        <p className="list-note">No loans in this book yet. Add your first one above.</p>
      ) : (
        <ul className="row-list" aria-label="Loans">
          {shown.loans.map((loan) => (
            <li key={loan.id}>
              <LoanCard
                loan={loan}
                accountName={accountNames.get(loan.accountId) ?? '—'}
                renaming={renamingId === loan.id}
                onOpen={() => void navigate(`/loans/${encodeURIComponent(loan.id)}`)}
                onMarkPaid={() => askEmi(loan)}
                onRename={() => setRenamingId(loan.id)}
                onSaveName={(name) => rename(loan.id, name)}
                onCancelRename={() => setRenamingId(null)}
                onDelete={() => setDeleting(loan)}
              />
            </li>
          ))}
        </ul>
      )}

      {emiAsk && (
        <MarkEmiPaidDialog
          bookId={bookId}
          loan={emiAsk.loan}
          month={emiAsk.month}
          alreadyLogged={emiAsk.alreadyLogged}
          accounts={liveAccounts}
          onError={setError}
          onSaved={() => reload(true)}
          onClose={() => setEmiAsk(null)}
        />
      )}
      {deleting && <ReturnFocus />}
      {deleting && (
        <ConfirmDialog
          title="Delete loan"
          message={DELETE_MESSAGE}
          confirmLabel="Delete"
          busy={deletion.busy}
          onConfirm={() => void confirmDelete(deleting)}
          onCancel={() => setDeleting(null)}
        />
      )}
    </>
  );
}

export function LoansScreen() {
  return (
    <ActiveBookGate
      eyebrow="Varnel · Loans"
      title="Loans"
      lead="Active borrowings: mortgages, auto, personal, and credit cards. Click a loan to open its full schedule, balance-over-time chart, and prepayment simulator."
    >
      {(bookId) => <LoansForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
