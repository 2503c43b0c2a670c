import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { listCategories, type Category } from '../../frame/tables/category';
import { transactionsExport } from '../../frame/csv';
import { currentMonth, MONTH_NAMES, shortDate, stepMonth, type Month } from '../../frame/dates';
import { saveCsvFile } from '../../frame/dialogs';
import { AccountOptions, Button, Card, Chip, MoneyText } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { ScreenHeader } from '../../frame/ScreenHeader';
import {
  accountRunningBalances,
  countTransactions,
  listTransactions,
  listTransactionsForCsv,
  TRANSACTION_PAGE_SIZE,
  type Transaction,
} from '../../frame/tables/transaction';
import { isCardTotal } from './cardTotal';
import {
  countLine,
  effectiveFilters,
  NO_FILTERS,
  pageCount,
  shownAmount,
  TYPE_FILTER_ORDER,
  typeMeta,
  type ScreenFilters,
} from './model';
import { QuickAdd } from './QuickAdd';
import './transactions.css';

interface Loaded {
  rows: Transaction[];
  accounts: Account[];
  categories: Category[];
  count: number;
  /** With an account filter: the account's running balance after each of `rows`. */
  balances: { accountId: string; map: Map<string, number> } | null;
}

type Dialog = { mode: 'add' } | { mode: 'edit'; row: Transaction } | null;

const TYPING_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

function TransactionRow({
  row,
  account,
  category,
  balance,
  showBalance,
  onEdit,
}: {
  row: Transaction;
  account: Account | undefined;
  category: Category | undefined;
  balance: number | undefined;
  showBalance: boolean;
  onEdit(row: Transaction): void;
}) {
  const meta = typeMeta(row.type);
  const tone = meta?.tone ?? 'default';
  const amount = shownAmount(row);
  return (
    <tr
      className="txn-row"
      tabIndex={0}
      aria-label="Edit transaction"
      title="Click to edit"
      onClick={() => onEdit(row)}
      onKeyDown={(e: ReactKeyboardEvent) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onEdit(row);
        }
      }}
    >
      <td className="num">{shortDate(row.date)}</td>
      <td>
        <span className="chip-pair">
          <Chip tone={tone}>{meta?.chip ?? row.type}</Chip>
          {isCardTotal(row.notes) && <Chip tone="warn">card month</Chip>}
        </span>
      </td>
      <td>
        {category ? (
          <span className="category-cell">
            {category.color && (
              <span className="colour-dot" style={{ background: category.color }} aria-hidden="true" />
            )}
            {category.name}
          </span>
        ) : (
          '—'
        )}
      </td>
      <td>{account ? account.name : '—'}</td>
      <td className={`amount amount-${tone}`}>
        {meta?.sign === 1 && '+'}
        <MoneyText value={amount} opts={{ dec: 2 }} />
      </td>
      {showBalance && (
        <td className="amount">
          {balance === undefined ? '—' : <MoneyText value={balance} opts={{ dec: 2 }} />}
        </td>
      )}
      <td className="notes-cell" title={row.notes ?? undefined}>
        {row.notes ? row.notes : '—'}
      </td>
    </tr>
  );
}

function TransactionsForBook({ bookId }: { bookId: string }) {
  const [filters, setFilters] = useState<ScreenFilters>(NO_FILTERS);
  const [month, setMonth] = useState<Month | null>(null);
  const [page, setPage] = useState(1);
  const [dialog, setDialog] = useState<Dialog>(null);
  const addButton = useRef<HTMLButtonElement>(null);
  const tableBody = useRef<HTMLTableSectionElement>(null);
  // Where the edited row stood: when it has left the list (deleted, or moved out of the
  // filters) the keyboard goes to the row now there, the last one, or the add button.
  const editedAt = useRef<number | null>(null);
  useEffect(() => {
    const at = editedAt.current;
    if (dialog !== null || at === null) return;
    editedAt.current = null;
    if (document.activeElement && document.activeElement !== document.body) return;
    const left = Array.from(tableBody.current?.querySelectorAll<HTMLElement>('.txn-row') ?? []);
    (left[at] ?? left.at(-1) ?? addButton.current)?.focus();
  }, [dialog]);

  const effective = useMemo(() => effectiveFilters(filters, month), [filters, month]);

  const {
    data: loaded,
    loading,
    error,
    setError,
    reload,
  } = useKeyedLoad(async (): Promise<Loaded> => {
    const [rows, accounts, categories, count] = await Promise.all([
      listTransactions(bookId, effective, TRANSACTION_PAGE_SIZE, (page - 1) * TRANSACTION_PAGE_SIZE),
      listAccounts(bookId),
      listCategories(bookId),
      countTransactions(bookId, effective),
    ]);
    // The running balance follows the account filter and every fresh load (account list,
    // page). Read with the rows, so the page is drawn once, balances and all.
    const accountId = effective.accountId;
    let balances: Loaded['balances'] = null;
    if (accountId) {
      const opening = accounts.find((a) => a.id === accountId)?.openingBalanceMinor ?? 0;
      const ids = rows.map((r) => r.id);
      balances = { accountId, map: await accountRunningBalances(bookId, accountId, opening, ids) };
    }
    return { rows, accounts, categories, count, balances };
  }, [bookId, effective, page]);

  const exportAction = useExclusiveAction(setError);
  const exporting = exportAction.busy;

  // Ctrl+N (or Command+N) opens the quick-add dialog, except while typing in a field.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== 'n') return;
      const target = e.target as HTMLElement | null;
      if (target && (TYPING_TAGS.has(target.tagName) || target.isContentEditable)) return;
      e.preventDefault();
      setDialog((d) => d ?? { mode: 'add' });
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const lastPage = pageCount(loaded?.count ?? 0);
  useEffect(() => {
    if (loaded !== null && page > lastPage) setPage(lastPage);
  }, [loaded, page, lastPage]);

  const changeFilters = (patch: Partial<ScreenFilters>) => {
    setFilters((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  const chooseMonth = (m: Month | null) => {
    setMonth(m);
    setPage(1);
  };
  const step = (delta: number) => {
    const from = month ?? currentMonth();
    chooseMonth(stepMonth(from.year, from.month, delta));
  };

  const exportCsv = () =>
    exportAction.run(async () => {
      const rows = await listTransactionsForCsv(bookId, effective);
      const file = transactionsExport(rows, loaded?.accounts ?? [], loaded?.categories ?? []);
      await saveCsvFile(file.fileName, file.text);
    });

  const anyFilter =
    month !== null || filters.accountId !== '' || filters.categoryId !== '' || filters.type !== '';
  const count = loaded?.count ?? 0;
  const pages = pageCount(count);
  // The count shrank below the current page (its last rows were deleted): go to the last page,
  // and until it has loaded, show the page as loading rather than empty.
  const beyondLast = loaded !== null && page > pages;
  const busyLoading = loading || beyondLast;
  const shownPage = Math.min(page, pages);
  const accountById = new Map((loaded?.accounts ?? []).map((a) => [a.id, a]));
  const categoryById = new Map((loaded?.categories ?? []).map((c) => [c.id, c]));
  const showBalance = filters.accountId !== '';
  const balanceMap = loaded?.balances?.accountId === filters.accountId ? loaded.balances.map : undefined;
  const years = month ? Array.from({ length: 11 }, (_, i) => month.year - 5 + i) : [];

  return (
    <>
      <ScreenHeader
        eyebrow="Varnel · Transactions"
        title="Transactions"
        actions={
          <>
            <Button disabled={exporting} aria-busy={exporting} onClick={() => void exportCsv()}>
              {exporting ? 'Exporting...' : 'Export'}
            </Button>
            <Button
              ref={addButton}
              variant="accent"
              aria-keyshortcuts="Control+N"
              onClick={() => setDialog({ mode: 'add' })}
            >
              + Add transaction <kbd className="kbd-hint">Ctrl+N</kbd>
            </Button>
          </>
        }
        lead={
          <>
            Every transaction in this book. Filter by month / account / category / type. Click any row to
            edit. <strong>Ctrl+N</strong> for quick-add.
          </>
        }
      />
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}

      <div className="filter-bar" role="toolbar" aria-label="Filters">
        <div className="filter-group">
          <Button size="small" aria-label="Previous month" onClick={() => step(-1)}>
            ←
          </Button>
          {month ? (
            <>
              <select
                className="select select-small"
                aria-label="Month"
                value={month.month}
                onChange={(e) => chooseMonth({ year: month.year, month: Number(e.target.value) })}
              >
                {MONTH_NAMES.map((name, i) => (
                  <option key={name} value={i + 1}>
                    {name}
                  </option>
                ))}
              </select>
              <select
                className="select select-small"
                aria-label="Year"
                value={month.year}
                onChange={(e) => chooseMonth({ year: Number(e.target.value), month: month.month })}
              >
                {years.map((y) => (
                  <option key={y} value={y}>
                    {y}
                  </option>
                ))}
              </select>
            </>
          ) : (
            <span className="all-time">All time</span>
          )}
          <Button size="small" aria-label="Next month" onClick={() => step(1)}>
            →
          </Button>
          {month && (
            <Button size="small" onClick={() => chooseMonth(null)}>
              All time
            </Button>
          )}
        </div>
        <div className="filter-group">
          <select
            className="select select-small"
            aria-label="Account"
            value={filters.accountId}
            onChange={(e) => changeFilters({ accountId: e.target.value })}
          >
            <AccountOptions accounts={loaded?.accounts ?? []} empty="All accounts" />
          </select>
          <select
            className="select select-small"
            aria-label="Category"
            value={filters.categoryId}
            onChange={(e) => changeFilters({ categoryId: e.target.value })}
          >
            <option value="">All categories</option>
            {(loaded?.categories ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
          <select
            className="select select-small"
            aria-label="Type"
            value={filters.type}
            onChange={(e) => changeFilters({ type: e.target.value })}
          >
            <option value="">All types</option>
            {TYPE_FILTER_ORDER.map((t) => (
              <option key={t} value={t}>
                {typeMeta(t)?.filterLabel}
              </option>
            ))}
          </select>
          {anyFilter && (
            <Button
              size="small"
              aria-label="Clear all filters"
              onClick={() => {
                setMonth(null);
                changeFilters(NO_FILTERS);
              }}
            >
              Clear
            </Button>
          )}
        </div>
      </div>

      <p className="count-line" aria-live="polite">
        {loaded ? countLine(count, shownPage, pages) : ' '}
      </p>

      {busyLoading && !loaded ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : loaded && loaded.rows.length === 0 && !busyLoading ? (
        <Card className="empty-card">
          No transactions match the current filters. Try clearing the filters above, or add one with the{' '}
          <strong>+ Add transaction</strong> button (Ctrl+N).
        </Card>
      ) : (
        <div className={`table-wrap${busyLoading ? ' table-loading' : ''}`} aria-busy={busyLoading}>
          {busyLoading && <p className="loading-overlay">Loading…</p>}
          <table className="txn-table">
            <thead>
              <tr>
                <th>Date</th>
                <th>Type</th>
                <th>Category</th>
                <th>Account</th>
                <th className="amount">Amount</th>
                {showBalance && <th className="amount">Balance</th>}
                <th>Notes</th>
              </tr>
            </thead>
            <tbody ref={tableBody}>
              {(loaded?.rows ?? []).map((row, i) => (
                <TransactionRow
                  key={row.id}
                  row={row}
                  account={accountById.get(row.accountId)}
                  category={row.categoryId ? categoryById.get(row.categoryId) : undefined}
                  balance={balanceMap?.get(row.id)}
                  showBalance={showBalance}
                  onEdit={(r) => {
                    editedAt.current = i;
                    setDialog({ mode: 'edit', row: r });
                  }}
                />
              ))}
            </tbody>
          </table>
        </div>
      )}

      {pages > 1 && (
        <nav className="pager" aria-label="Pages">
          <Button size="small" disabled={shownPage <= 1} onClick={() => setPage((p) => Math.max(1, p - 1))}>
            ← Previous
          </Button>
          <span className="pager-text">
            page {shownPage} of {pages}
          </span>
          <Button
            size="small"
            disabled={shownPage >= pages}
            onClick={() => setPage((p) => Math.min(pages, p + 1))}
          >
            Next →
          </Button>
        </nav>
      )}

      {dialog && (
        <QuickAdd
          bookId={bookId}
          row={dialog.mode === 'edit' ? dialog.row : undefined}
          accounts={loaded?.accounts ?? []}
          categories={loaded?.categories ?? []}
          onSaved={() => reload(true)}
          onClose={() => setDialog(null)}
        />
      )}
    </>
  );
}

export function TransactionsScreen() {
  return (
    <ActiveBookGate eyebrow="Varnel · Transactions" title="Transactions" ownHeader>
      {(bookId) => <TransactionsForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
