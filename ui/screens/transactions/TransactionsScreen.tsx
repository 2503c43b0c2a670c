import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
} from 'react';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import {
  listCategories,
  listCategoryNodes,
  type Category,
  type CategoryNode,
} from '../../frame/tables/category';
import { exportTransactionsCsv } from '../../frame/csv';
import { currentMonth, monthKey, MONTH_NAMES, shortDate, stepMonth, type Month } from '../../frame/dates';
import { AccountOptions, Button, Card, Chip, MoneyText } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { ScreenHeader } from '../../frame/ScreenHeader';
import {
  accountRunningBalances,
  listPageAndSummary,
  TRANSACTION_PAGE_SIZE,
  type Transaction,
} from '../../frame/tables/transaction';
import { splitTags } from '../../frame/tags';
import { isCardTotal } from './cardTotal';
import { addressMonth, anyFilter, screenFilter } from './filter';
import {
  categoryFilterChoices,
  countLine,
  pageCount,
  shownAmount,
  totalText,
  TRANSFERS_TOTAL_NOTE,
  TYPE_FILTER_ORDER,
  typeMeta,
} from './model';
import { QuickAdd } from './QuickAdd';
import { SavedSearches } from './SavedSearches';
import { SearchFields } from './SearchFields';
import { useTransactionsAddress } from './useTransactionsAddress';
import './transactions.css';

interface Loaded {
  rows: Transaction[];
  accounts: Account[];
  categories: Category[];
  /** Deleted ones too: a drill-down may filter by one. */
  categoryNodes: CategoryNode[];
  count: number;
  /** What the matching rows move the book by, as the line beside the count says it. */
  total: string;
  /** With an account filter: the account's running balance after each of `rows`. */
  balances: { accountId: string; map: Map<string, number> } | null;
}

type Dialog = { mode: 'add' } | { mode: 'edit'; row: Transaction } | null;

const TYPING_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);
/** The category drop-down's value for rows with no category. */
const NO_CATEGORY = '(none)';

// Kept as drawn while a new filter loads: only the rows of the answer are drawn again.
const TransactionRow = memo(function TransactionRow({
  row,
  index,
  account,
  category,
  balance,
  showBalance,
  onEdit,
  onTag,
}: {
  row: Transaction;
  index: number;
  account: Account | undefined;
  category: Category | undefined;
  balance: number | undefined;
  showBalance: boolean;
  onEdit(row: Transaction, index: number): void;
  onTag(tag: string): void;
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
      onClick={() => onEdit(row, index)}
      onKeyDown={(e: ReactKeyboardEvent) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onEdit(row, index);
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
        <span className="notes-line">
          <span className="notes-text">{row.notes ? row.notes : '—'}</span>
          {splitTags(row.tags).map((tag) => (
            <button
              key={tag}
              type="button"
              className="chip chip-default tag-chip"
              aria-label={`Filter by tag ${tag}`}
              title={`Show the rows tagged ${tag}`}
              onClick={(e) => {
                e.stopPropagation();
                onTag(tag);
              }}
              onKeyDown={(e) => e.stopPropagation()}
            >
              {tag}
            </button>
          ))}
        </span>
      </td>
    </tr>
  );
});

function TransactionsForBook({ bookId }: { bookId: string }) {
  const { address, search, change, setSearch, typing } = useTransactionsAddress();
  const month = addressMonth(address);
  // The page belongs to one filter: a new filter starts on the first.
  const [paging, setPaging] = useState({ search, page: 1 });
  const page = paging.search === search ? paging.page : 1;
  const setPage = (next: number | ((p: number) => number)) =>
    setPaging((now) => {
      const current = now.search === search ? now.page : 1;
      return { search, page: typeof next === 'function' ? next(current) : next };
    });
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

  const filter = useMemo(() => screenFilter(address), [address]);

  // The rows' handlers stay the same across renders, so a row is drawn again only when it changed.
  const latestChange = useRef(change);
  useLayoutEffect(() => {
    latestChange.current = change;
  }, [change]);
  const editRow = useCallback((row: Transaction, index: number) => {
    editedAt.current = index;
    setDialog({ mode: 'edit', row });
  }, []);
  const filterByTag = useCallback((tag: string) => latestChange.current({ tag }), []);

  // The lists behind the drop-downs, read once per book and again after a save: a new filter
  // or page reads only its rows.
  const lists = useRef<{ bookId: string; read: Promise<[Account[], Category[], CategoryNode[]]> } | null>(
    null,
  );
  const readLists = () => {
    if (lists.current?.bookId !== bookId) {
      const read = Promise.all([listAccounts(bookId), listCategories(bookId), listCategoryNodes(bookId)]);
      lists.current = { bookId, read };
      // A failed read is not kept: the next load asks again.
      read.catch(() => {
        if (lists.current?.read === read) lists.current = null;
      });
    }
    return lists.current.read;
  };

  const {
    data: loaded,
    loading,
    error,
    setError,
    reload,
  } = useKeyedLoad(async (): Promise<Loaded> => {
    // A filter that cannot match reads no rows; the lists behind the drop-downs still load.
    const [{ rows, summary }, [accounts, categories, categoryNodes]] = await Promise.all([
      filter.ok
        ? listPageAndSummary(
            bookId,
            filter.filters,
            TRANSACTION_PAGE_SIZE,
            (page - 1) * TRANSACTION_PAGE_SIZE,
          )
        : { rows: [], summary: { count: 0, totalMinor: 0 } },
      readLists(),
    ]);
    // The running balance follows the account filter and every fresh load (account list,
    // page). Read with the rows, so the page is drawn once, balances and all.
    const accountId = address.accountId;
    let balances: Loaded['balances'] = null;
    if (accountId) {
      const opening = accounts.find((a) => a.id === accountId)?.openingBalanceMinor ?? 0;
      const ids = rows.map((r) => r.id);
      balances = { accountId, map: await accountRunningBalances(bookId, accountId, opening, ids) };
    }
    const total = totalText(summary.totalMinor, filter.ok ? filter.filters : {});
    return { rows, accounts, categories, categoryNodes, count: summary.count, total, balances };
  }, [bookId, filter, page]);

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

  const chooseMonth = (m: Month | null) => change({ month: m ? monthKey(m) : '', from: '', to: '' });
  const step = (delta: number) => {
    const from = month ?? currentMonth();
    chooseMonth(stepMonth(from.year, from.month, delta));
  };

  const exportCsv = () =>
    exportAction.run(async () => {
      // Filters that cannot match export the header alone, as the empty list they show.
      await exportTransactionsCsv({
        bookId,
        filters: filter.ok ? filter.filters : {},
        limit: filter.ok ? undefined : 0,
        accounts: loaded?.accounts ?? [],
        categories: loaded?.categories ?? [],
      });
    });

  const filtered = anyFilter(address);
  const count = loaded?.count ?? 0;
  const pages = pageCount(count);
  // The count shrank below the current page (its last rows were deleted): go to the last page,
  // and until it has loaded, show the page as loading rather than empty.
  const beyondLast = loaded !== null && page > pages;
  const busyLoading = loading || beyondLast;
  const shownPage = Math.min(page, pages);
  const accountById = new Map((loaded?.accounts ?? []).map((a) => [a.id, a]));
  const categoryById = new Map((loaded?.categories ?? []).map((c) => [c.id, c]));
  // The column comes and goes with the rows it belongs to, not ahead of them with the filter.
  const balanceMap = loaded?.balances?.map;
  const showBalance = balanceMap !== undefined;
  const categoryValue = address.uncategorised ? NO_CATEGORY : address.categoryId;
  const hasChildren = (loaded?.categories ?? []).some((c) => c.parentId === address.categoryId);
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
            Every transaction in this book. Filter by month / account / category / type, search words, amounts
            and dates. Click any row to edit. <strong>Ctrl+N</strong> for quick-add.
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
            value={address.accountId}
            onChange={(e) => change({ accountId: e.target.value })}
          >
            <AccountOptions accounts={loaded?.accounts ?? []} empty="All accounts" />
          </select>
          <select
            className="select select-small"
            aria-label="Category"
            value={categoryValue}
            onChange={(e) =>
              e.target.value === NO_CATEGORY
                ? change({ categoryId: '', withChildren: false, uncategorised: true })
                : change({ categoryId: e.target.value, withChildren: false, uncategorised: false })
            }
          >
            <option value="">All categories</option>
            <option value={NO_CATEGORY}>(no category)</option>
            {categoryFilterChoices(
              loaded?.categories ?? [],
              loaded?.categoryNodes ?? [],
              address.categoryId,
            ).map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
          {address.categoryId !== '' && (hasChildren || address.withChildren) && (
            <label className="inline-check">
              <input
                type="checkbox"
                checked={address.withChildren}
                onChange={(e) => change({ withChildren: e.target.checked })}
              />
              with sub-categories
            </label>
          )}
          <select
            className="select select-small"
            aria-label="Type"
            value={address.type}
            onChange={(e) => change({ type: e.target.value })}
          >
            <option value="">All types</option>
            {TYPE_FILTER_ORDER.map((t) => (
              <option key={t} value={t}>
                {typeMeta(t)?.filterLabel}
              </option>
            ))}
          </select>
          {address.tag !== '' && (
            <span className="chip chip-default tag-filter">
              Tag: {address.tag}
              <button
                type="button"
                className="tag-filter-remove"
                aria-label={`Stop filtering by tag ${address.tag}`}
                onClick={() => change({ tag: '' })}
              >
                ×
              </button>
            </span>
          )}
          {filtered && (
            <Button size="small" aria-label="Clear all filters" onClick={() => setSearch('')}>
              Clear
            </Button>
          )}
        </div>
        <SearchFields address={address} change={change} typing={typing} />
        {filter.ok && filter.note !== '' && (
          <p className="filter-note" role="status">
            {filter.note}
          </p>
        )}
      </div>

      <SavedSearches bookId={bookId} search={search} canSave={filtered} onUse={setSearch} />

      <div className="count-row" aria-live="polite">
        <p className="count-line">{loaded && filter.ok ? countLine(count, shownPage, pages) : ' '}</p>
        {loaded && filter.ok && (
          <p className="count-total" title={loaded.total === 'Total —' ? TRANSFERS_TOTAL_NOTE : undefined}>
            {loaded.total}
          </p>
        )}
      </div>

      {!filter.ok ? (
        <Card className="empty-card" role="alert">
          {filter.refusal}
        </Card>
      ) : busyLoading && !loaded ? (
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
                  index={i}
                  account={accountById.get(row.accountId)}
                  category={row.categoryId ? categoryById.get(row.categoryId) : undefined}
                  balance={balanceMap?.get(row.id)}
                  showBalance={showBalance}
                  onEdit={editRow}
                  onTag={filterByTag}
                />
              ))}
            </tbody>
          </table>
        </div>
      )}

      {filter.ok && pages > 1 && (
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
          onSaved={() => {
            lists.current = null;
            return reload(true);
          }}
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
