// The transaction_ table's statements and the one rule of how a type moves an account. The
// transaction form, loans, investments, recurring, overview and both imports call these too, so
// every shape here is part of their contract.
import { getDb, type SqlParam } from '../db';
import { keyedTags } from '../tags';
import { partialUpdate, rowId, softDelete, type Statement } from '../statements';
import { buildInsertEach, buildInsertOrRestoreEach, insert } from './insert';

export const TRANSACTION_PAGE_SIZE = 100;
/** The most rows one read of the running balance or an export takes. */
export const TRANSACTION_READ_LIMIT = 100000;

export type TransactionType = 'income' | 'expense' | 'transfer' | 'investment_in' | 'investment_out';

export interface Transaction {
  id: string;
  bookId: string;
  date: string;
  amountMinor: number;
  currencyCode: string;
  type: TransactionType;
  categoryId: string | null;
  accountId: string;
  transferAccountId: string | null;
  loanId: string | null;
  investmentId: string | null;
  recurrenceId: string | null;
  notes: string | null;
  tags: string | null;
  attachmentPath: string | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/**
 * How each type moves its own account (`account_id`): +1 adds the amount, −1 takes it. A type
 * not listed counts 0. A transfer also adds its amount to `transfer_account_id`.
 */
export const ACCOUNT_SIGN: Readonly<Record<TransactionType, 1 | -1>> = {
  income: 1,
  investment_in: 1,
  expense: -1,
  investment_out: -1,
  transfer: -1,
};

/** The account sign of a stored type: +1, −1, or 0 for a type that is not one of the five. */
export function accountSign(type: string): 1 | -1 | 0 {
  return Object.hasOwn(ACCOUNT_SIGN, type) ? ACCOUNT_SIGN[type as TransactionType] : 0;
}

const typesWithSign = (sign: 1 | -1) =>
  Object.entries(ACCOUNT_SIGN)
    .filter(([, s]) => s === sign)
    .map(([type]) => `'${type}'`)
    .join(',');

/** The same rule in SQL: the signed amount a row of table alias `t` moves its own account by. */
export function signedAmountSql(t: string): string {
  return `CASE WHEN ${t}.type IN (${typesWithSign(1)}) THEN ${t}.amount_minor WHEN ${t}.type IN (${typesWithSign(-1)}) THEN -${t}.amount_minor ELSE 0 END`;
}

export interface TransactionFilters {
  dateFrom?: string | null;
  dateTo?: string | null;
  accountId?: string | null;
  categoryId?: string | null;
  type?: string | null;
  /** With `categoryId`: its child categories too, at every depth. */
  withChildren?: boolean;
  /** Rows with no category (ignored beside a `categoryId`). */
  uncategorised?: boolean;
  /** Inclusive bounds on the stored positive amount, in paise. */
  minMinor?: number | null;
  maxMinor?: number | null;
  /** One whole tag (case and Latin accents ignored). */
  tag?: string | null;
  /**
   * Every word must occur, case and Latin accents ignored, in the notes, the tags, the name of
   * the row's live category, or the name of a live account it moves money from or to.
   */
  words?: ReadonlyArray<string>;
}

export const TRANSACTION_COLUMNS = `id, book_id AS bookId, date, amount_minor AS amountMinor,
       currency_code AS currencyCode, type, category_id AS categoryId, account_id AS accountId,
       transfer_account_id AS transferAccountId, loan_id AS loanId, investment_id AS investmentId,
       recurrence_id AS recurrenceId, notes, tags, attachment_path AS attachmentPath,
       created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt`;

/**
 * The order an account's balance is walked in, oldest first: date, then creation time, then id
 * so that rows alike in both still have one fixed place. The list reads the exact reverse.
 */
const WALK_ORDER = (t: string) => `${t}.date ASC, ${t}.created_at ASC, ${t}.id ASC`;
const LIST_ORDER = 'date DESC, created_at DESC, id DESC';
/** A row's place in the walk as one comparable value, for a range of the walk. */
const walkKey = (t: string) => `(${t}.date, ${t}.created_at, ${t}.id)`;

/** A LIKE pattern, for `LIKE … ESCAPE '\'`, that finds `text` anywhere, its %, _ and \ as themselves. */
export function containsPattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

/**
 * One searched word against a row: `$n` holds `containsPattern` of the word; both sides are
 * folded by the connection's `varnel_fold`, so case and Latin accents do not count.
 */
function wordCondition(n: number): string {
  const like = `LIKE varnel_fold($${n}) ESCAPE '\\'`;
  const liveNames = (table: string) =>
    `(SELECT id FROM ${table} WHERE book_id = $1 AND deleted_at IS NULL AND varnel_fold(name) ${like})`;
  // Notes and tags folded as one text: a word holds no space, so it cannot match across the join.
  return `(varnel_fold(COALESCE(notes, '') || ' ' || COALESCE(tags, '')) ${like}
       OR category_id IN ${liveNames('category')}
       OR account_id IN ${liveNames('account')}
       OR transfer_account_id IN ${liveNames('account')})`;
}

const isSet = (value: unknown): boolean => value !== undefined && value !== null && value !== '';

/**
 * The conditions in their fixed order, each given the number of its placeholder. A filter that
 * is absent or empty adds nothing.
 */
const FILTER_CONDITIONS: ReadonlyArray<
  readonly [keyof TransactionFilters, (n: number, filters: TransactionFilters) => string]
> = [
  ['dateFrom', (n) => `date >= $${n}`],
  ['dateTo', (n) => `date <= $${n}`],
  ['accountId', (n) => `account_id = $${n}`],
  [
    'categoryId',
    (n, f) =>
      f.withChildren
        ? `category_id IN (WITH RECURSIVE tree(id) AS (SELECT $${n} UNION SELECT c.id FROM category c JOIN tree ON c.parent_id = tree.id) SELECT id FROM tree)`
        : `category_id = $${n}`,
  ],
  ['type', (n) => `type = $${n}`],
  ['minMinor', (n) => `amount_minor >= $${n}`],
  ['maxMinor', (n) => `amount_minor <= $${n}`],
  ['tag', (n) => `varnel_has_tag(tags, $${n})`],
];

/** Whether a date bound or an account narrows the rows to a range of an index. */
const narrowed = (f: TransactionFilters) => isSet(f.dateFrom) || isSet(f.dateTo) || isSet(f.accountId);

/**
 * A search or a tag with nothing to narrow it is a test of every row's text: the book's rows in
 * date order would stop early only when most rows match, so the list scans the table and sorts
 * what matched, as its count does.
 */
const searchesWords = (f: TransactionFilters) => (f.words ?? []).some((w) => w !== '');
const scansBook = (f: TransactionFilters) => (searchesWords(f) || isSet(f.tag)) && !narrowed(f);

/**
 * How a read meets the book's rows: 'book' through the index of the book's live rows, in date
 * order; 'scan' through the table itself (the unary plus keeps the planner off that index). A
 * read that needs most rows' own columns is several times faster as a scan (100,000 rows: a
 * sum of amounts 47 ms against 470 ms through the index), since the index sends it to each row
 * in turn.
 */
type Walk = 'book' | 'scan';

/** The WHERE clause shared by the list and its count; placeholders continue from $2. */
function filteredWhere(bookId: string, filters: TransactionFilters, walk: Walk = 'book'): Statement {
  const params: SqlParam[] = [bookId];
  let sql = `WHERE ${walk === 'scan' ? '+' : ''}book_id = $1 AND deleted_at IS NULL`;
  for (const [key, condition] of FILTER_CONDITIONS) {
    const value = filters[key];
    if (!isSet(value)) continue;
    params.push(value as SqlParam);
    sql += ` AND ${condition(params.length, filters)}`;
  }
  if (filters.uncategorised && !isSet(filters.categoryId)) sql += ' AND category_id IS NULL';
  for (const word of filters.words ?? []) {
    if (word === '') continue;
    params.push(containsPattern(word));
    sql += ` AND ${wordCondition(params.length)}`;
  }
  return { sql, params };
}

export function buildListTransactions(
  bookId: string,
  filters: TransactionFilters,
  limit: number = TRANSACTION_PAGE_SIZE,
  offset: number = 0,
  columns: string = TRANSACTION_COLUMNS,
): Statement {
  const where = filteredWhere(bookId, filters, scansBook(filters) ? 'scan' : 'book');
  const params = [...where.params, limit, offset];
  return {
    sql: `SELECT ${columns} FROM transaction_ ${where.sql} ORDER BY ${LIST_ORDER} LIMIT $${params.length - 1} OFFSET $${params.length}`,
    params,
  };
}

/** The columns a CSV line is written from, named as the back end's export reads them. */
const CSV_COLUMNS = `id, date, type, amount_minor AS amountMinor, currency_code AS currencyCode,
       account_id AS accountId, category_id AS categoryId, transfer_account_id AS transferAccountId,
       loan_id AS loanId, investment_id AS investmentId, recurrence_id AS recurrenceId, notes, tags`;

/**
 * The list's rows as an export reads them (only the written columns, at most the read limit).
 * The back end runs it and writes the file, so a whole book never crosses to the page.
 */
export function buildExportTransactions(
  bookId: string,
  filters: TransactionFilters,
  limit: number = TRANSACTION_READ_LIMIT,
): Statement {
  return buildListTransactions(bookId, filters, limit, 0, CSV_COLUMNS);
}

export function buildCountTransactions(bookId: string, filters: TransactionFilters): Statement {
  const where = filteredWhere(bookId, filters);
  return { sql: `SELECT COUNT(*) as c FROM transaction_ ${where.sql}`, params: where.params };
}

/** Newest first; `limit` defaults to one page. */
export async function listTransactions(
  bookId: string,
  filters: TransactionFilters,
  limit?: number,
  offset?: number,
): Promise<Transaction[]> {
  const { sql, params } = buildListTransactions(bookId, filters, limit, offset);
  const db = await getDb();
  return db.select<Transaction>(sql, params);
}

/**
 * How many of the book's `recent` newest expense rows (the order of the list) are payments of
 * the loan. Counted in the database, so the rows themselves never cross to the page.
 */
export function buildCountRecentLoanPayments(bookId: string, loanId: string, recent: number): Statement {
  const inner = buildListTransactions(bookId, { type: 'expense' }, recent, 0);
  return {
    sql: `SELECT COUNT(*) AS c FROM (${inner.sql}) WHERE loanId = $${inner.params.length + 1}`,
    params: [...inner.params, loanId],
  };
}

export async function countRecentLoanPayments(
  bookId: string,
  loanId: string,
  recent: number,
): Promise<number> {
  const { sql, params } = buildCountRecentLoanPayments(bookId, loanId, recent);
  const db = await getDb();
  const [row] = await db.select<{ c: number }>(sql, params);
  return row?.c ?? 0;
}

/**
 * The signed amount a row of table alias `t` moves the book's money by: in for income and
 * withdrawals, out for expenses and contributions; a transfer stays inside the book and counts 0.
 */
export function bookFlowSql(t: string): string {
  const ofSign = (sign: 1 | -1) =>
    typesWithSign(sign)
      .split(',')
      .filter((x) => x !== "'transfer'")
      .join(',');
  return `CASE WHEN ${t}.type IN (${ofSign(1)}) THEN ${t}.amount_minor WHEN ${t}.type IN (${ofSign(-1)}) THEN -${t}.amount_minor ELSE 0 END`;
}

export interface TransactionsSummary {
  count: number;
  /** The rows' `bookFlowSql` summed, in paise. */
  totalMinor: number;
}

export function buildSummariseTransactions(bookId: string, filters: TransactionFilters): Statement {
  // The total reads every matching row's amount and type.
  const where = filteredWhere(bookId, filters, narrowed(filters) ? 'book' : 'scan');
  return {
    sql: `SELECT COUNT(*) AS c, COALESCE(SUM(${bookFlowSql('t')}), 0) AS total FROM transaction_ t ${where.sql}`,
    params: where.params,
  };
}

/** How many rows the filters match and what they move the book's money by, in one read. */
export async function summariseTransactions(
  bookId: string,
  filters: TransactionFilters,
): Promise<TransactionsSummary> {
  const { sql, params } = buildSummariseTransactions(bookId, filters);
  const db = await getDb();
  const [row] = await db.select<{ c: number; total: number }>(sql, params);
  return { count: row?.c ?? 0, totalMinor: row?.total ?? 0 };
}

/**
 * A page of a book-wide search with the count and total of every match, from one scan: the
 * matches' sort keys and amounts are kept aside once, then counted and summed, and the page is
 * cut from them and read whole. Always one row: with no page, its columns are null and only
 * `matchCount` and `matchTotal` say anything.
 */
export function buildSearchPage(
  bookId: string,
  filters: TransactionFilters,
  limit: number = TRANSACTION_PAGE_SIZE,
  offset: number = 0,
): Statement {
  const where = filteredWhere(bookId, filters, 'scan');
  const params = [...where.params, limit, offset];
  return {
    sql: `WITH m AS MATERIALIZED (
       SELECT date, created_at, id, ${bookFlowSql('t')} AS flow FROM transaction_ t ${where.sql}),
     s AS (SELECT COUNT(*) AS matchCount, COALESCE(SUM(flow), 0) AS matchTotal FROM m),
     pg AS (SELECT id FROM m ORDER BY ${LIST_ORDER} LIMIT $${params.length - 1} OFFSET $${params.length})
SELECT x.*, s.matchCount, s.matchTotal
  FROM s LEFT JOIN (SELECT ${TRANSACTION_COLUMNS} FROM transaction_ WHERE id IN (SELECT id FROM pg)) x
 ORDER BY x.date DESC, x.createdAt DESC, x.id DESC`,
    params,
  };
}

/**
 * A page of the filtered rows with the count and total of all of them. A book-wide search for
 * words folds every row's text once for both (folding is most of the scan); other filters walk
 * an index for the page and stop at its end, and a tag alone tests rows more cheaply than the
 * matches can be kept aside, so their count is its own read.
 */
export async function listPageAndSummary(
  bookId: string,
  filters: TransactionFilters,
  limit: number = TRANSACTION_PAGE_SIZE,
  offset: number = 0,
): Promise<{ rows: Transaction[]; summary: TransactionsSummary }> {
  if (!searchesWords(filters) || narrowed(filters)) {
    const [rows, summary] = await Promise.all([
      listTransactions(bookId, filters, limit, offset),
      summariseTransactions(bookId, filters),
    ]);
    return { rows, summary };
  }
  const { sql, params } = buildSearchPage(bookId, filters, limit, offset);
  const db = await getDb();
  const found = await db.select<Transaction & { matchCount: number; matchTotal: number }>(sql, params);
  const summary = { count: found[0]?.matchCount ?? 0, totalMinor: found[0]?.matchTotal ?? 0 };
  const rows: Transaction[] = [];
  for (const row of found) {
    if (row.id === null) continue;
    delete (row as Partial<typeof row>).matchCount;
    delete (row as Partial<typeof row>).matchTotal;
    rows.push(row);
  }
  return { rows, summary };
}

export interface BookTag {
  tag: string;
  /** How many live rows carry it. */
  uses: number;
}

/**
 * The book's tags, most used first (then by name), each once under its first spelling written,
 * told apart by the keys the tag filter compares (`varnel_tag_keys`).
 */
export async function listBookTags(bookId: string): Promise<BookTag[]> {
  const db = await getDb();
  const fields = await db.select<{ tags: string; tagKeys: string; n: number }>(
    `SELECT tags, varnel_tag_keys(tags) AS tagKeys, COUNT(*) AS n FROM transaction_
      WHERE book_id = $1 AND deleted_at IS NULL AND tags IS NOT NULL
      GROUP BY tags ORDER BY MIN(created_at), tags`,
    [bookId],
  );
  return tallyTags(fields);
}

export function tallyTags(fields: ReadonlyArray<{ tags: string; tagKeys?: string; n: number }>): BookTag[] {
  const byKey = new Map<string, BookTag>();
  for (const { tags, tagKeys, n } of fields) {
    for (const { tag, key } of keyedTags(tags, tagKeys)) {
      const known = byKey.get(key);
      if (known) known.uses += n;
      else byKey.set(key, { tag, uses: n });
    }
  }
  return [...byKey.values()].sort((a, b) => b.uses - a.uses || a.tag.localeCompare(b.tag, 'en'));
}

export async function countTransactions(bookId: string, filters: TransactionFilters): Promise<number> {
  const { sql, params } = buildCountTransactions(bookId, filters);
  const db = await getDb();
  const [row] = await db.select<{ c: number }>(sql, params);
  return row?.c ?? 0;
}

/** Every row that moves money in or out of the account, oldest first. */
export async function listAccountTransactions(
  bookId: string,
  accountId: string,
  limit: number = TRANSACTION_READ_LIMIT,
): Promise<Transaction[]> {
  const db = await getDb();
  return db.select<Transaction>(
    `SELECT ${TRANSACTION_COLUMNS} FROM transaction_
      WHERE book_id = $1 AND deleted_at IS NULL AND (account_id = $2 OR transfer_account_id = $3)
      ORDER BY date ASC, created_at ASC, id ASC LIMIT $4`,
    [bookId, accountId, accountId, limit],
  );
}

export interface NewTransaction {
  bookId: string;
  date: string;
  amountMinor: number;
  type: string;
  accountId: string;
  currencyCode?: string;
  categoryId?: string | null;
  transferAccountId?: string | null;
  loanId?: string | null;
  investmentId?: string | null;
  recurrenceId?: string | null;
  notes?: string | null;
  tags?: string | null;
  id?: string;
}

/** The columns a new row sets, in the table's order; `attachment_path` always starts NULL. */
const INSERT_COLUMNS = [
  ['id', 'id'],
  ['date', 'date'],
  ['amountMinor', 'amount_minor'],
  ['currencyCode', 'currency_code'],
  ['type', 'type'],
  ['categoryId', 'category_id'],
  ['accountId', 'account_id'],
  ['transferAccountId', 'transfer_account_id'],
  ['loanId', 'loan_id'],
  ['investmentId', 'investment_id'],
  ['recurrenceId', 'recurrence_id'],
  ['notes', 'notes'],
  ['tags', 'tags'],
  ['attachmentPath', 'attachment_path'],
] as const;

/**
 * The one INSERT of transaction_ for every writer, one row or a whole import: all rows go into
 * `bookId` in one statement, with omitted fields at their defaults. Returns the statement and
 * the rows' ids in their order (the caller's, or new ones).
 */
export function buildInsertTransactions(
  bookId: string,
  rows: ReadonlyArray<Omit<NewTransaction, 'bookId'>>,
  now: number = Date.now(),
): { statement: Statement; ids: string[] } {
  const full = rows.map(withDefaults);
  return {
    statement: buildInsertEach('transaction_', [['book_id', bookId]], INSERT_COLUMNS, full, now),
    ids: full.map((r) => r.id),
  };
}

/** A new row's every inserted field: the caller's id or a new one, omitted fields at their defaults. */
function withDefaults(r: Omit<NewTransaction, 'bookId'>) {
  return {
    id: rowId('txn', r.id),
    date: r.date,
    amountMinor: r.amountMinor,
    currencyCode: r.currencyCode ?? 'INR',
    type: r.type,
    categoryId: r.categoryId ?? null,
    accountId: r.accountId,
    transferAccountId: r.transferAccountId ?? null,
    loanId: r.loanId ?? null,
    investmentId: r.investmentId ?? null,
    recurrenceId: r.recurrenceId ?? null,
    notes: r.notes ?? null,
    tags: r.tags ?? null,
    attachmentPath: null,
  };
}

export async function insertTransaction(input: NewTransaction): Promise<string> {
  const { bookId, ...row } = input;
  const [id] = await insertTransactionsAtOnce(bookId, [row]);
  return id as string;
}

/**
 * Inserts every row into the book in one statement, so the rows arrive all together or not at
 * all. Resolves to the ids in the rows' order.
 */
export async function insertTransactionsAtOnce(
  bookId: string,
  rows: ReadonlyArray<Omit<NewTransaction, 'bookId'>>,
  now: number = Date.now(),
): Promise<string[]> {
  if (rows.length === 0) return [];
  const { statement, ids } = buildInsertTransactions(bookId, rows, now);
  await insert(statement);
  return ids;
}

/** What a restore sets from the imported row; every other column keeps its stored value. */
const RESTORED_COLUMNS = ['date', 'amount_minor', 'type', 'account_id', 'category_id', 'notes'] as const;

/**
 * One statement that inserts each row into `bookId` (under its id, or a new one), or, where the
 * id belongs to a deleted row of that book, restores that row as `restoreTransaction` does; a
 * live id, or one of another book, is left alone. Returns the statement and the rows' ids in
 * their order.
 */
export function buildInsertOrRestoreTransactions(
  bookId: string,
  rows: ReadonlyArray<Omit<NewTransaction, 'bookId'>>,
  now: number = Date.now(),
): { statement: Statement; ids: string[] } {
  const full = rows.map(withDefaults);
  return {
    statement: buildInsertOrRestoreEach(
      'transaction_',
      [['book_id', bookId]],
      INSERT_COLUMNS,
      RESTORED_COLUMNS,
      full,
      now,
    ),
    ids: full.map((r) => r.id),
  };
}

/**
 * Writes the rows in one statement, all or none. Resolves to the ids of the rows it inserted or
 * restored, in the rows' order (a live id is not among them).
 */
export async function insertOrRestoreTransactionsAtOnce(
  bookId: string,
  rows: ReadonlyArray<Omit<NewTransaction, 'bookId'>>,
  now: number = Date.now(),
): Promise<string[]> {
  if (rows.length === 0) return [];
  const { statement, ids } = buildInsertOrRestoreTransactions(bookId, rows, now);
  const db = await getDb();
  const wrote = new Set((await db.select<{ id: string }>(statement.sql, statement.params)).map((r) => r.id));
  return ids.filter((id) => wrote.has(id));
}

/**
 * Where a stored id stands seen from one book: its live or deleted row, or 'elsewhere', a row of
 * another book (which that book's list and undo own, so an import never touches it).
 */
export type BookRowState = 'live' | 'deleted' | 'elsewhere';

export function buildTransactionStates(bookId: string, ids: ReadonlyArray<string>): Statement {
  return {
    sql: `SELECT id, CASE WHEN book_id IS NOT $1 THEN 'elsewhere' WHEN deleted_at IS NULL THEN 'live' ELSE 'deleted' END AS state
            FROM transaction_ WHERE id IN (SELECT value FROM json_each($2))`,
    params: [bookId, JSON.stringify(ids)],
  };
}

/** The states of many ids in one read, seen from `bookId`; an absent id has no entry. */
export async function transactionStates(
  bookId: string,
  ids: ReadonlyArray<string>,
): Promise<Map<string, BookRowState>> {
  if (ids.length === 0) return new Map();
  const { sql, params } = buildTransactionStates(bookId, ids);
  const db = await getDb();
  const rows = await db.select<{ id: string; state: BookRowState }>(sql, params);
  return new Map(rows.map((r) => [r.id, r.state]));
}

/** Soft-deletes the rows an import wrote, in one statement: the undo of that import. */
export async function softDeleteTransactionsAtOnce(
  ids: ReadonlyArray<string>,
  now: number = Date.now(),
): Promise<void> {
  if (ids.length === 0) return;
  const db = await getDb();
  await db.execute(
    `UPDATE transaction_ SET deleted_at = $1, updated_at = $1
      WHERE deleted_at IS NULL AND id IN (SELECT value FROM json_each($2))`,
    [now, JSON.stringify(ids)],
  );
}

export interface TransactionPatch {
  date?: string;
  amountMinor?: number;
  type?: string;
  categoryId?: string | null;
  accountId?: string;
  transferAccountId?: string | null;
  notes?: string | null;
  tags?: string | null;
}

export const TRANSACTION_PATCH_COLUMNS = [
  ['date', 'date'],
  ['amountMinor', 'amount_minor'],
  ['type', 'type'],
  ['categoryId', 'category_id'],
  ['accountId', 'account_id'],
  ['transferAccountId', 'transfer_account_id'],
  ['notes', 'notes'],
  ['tags', 'tags'],
] as const;

export async function updateTransaction(id: string, patch: TransactionPatch): Promise<void> {
  await partialUpdate('transaction_', TRANSACTION_PATCH_COLUMNS, id, { ...patch });
}

export async function softDeleteTransaction(id: string): Promise<void> {
  await softDelete('transaction_', id);
}

export type TransactionState = 'absent' | 'live' | 'deleted';

/** Whether a row with this id exists in any book, and whether it is deleted. */
export async function transactionState(id: string): Promise<TransactionState> {
  const db = await getDb();
  const [row] = await db.select<{ deletedAt: number | null }>(
    'SELECT deleted_at AS deletedAt FROM transaction_ WHERE id = $1',
    [id],
  );
  if (!row) return 'absent';
  return row.deletedAt === null ? 'live' : 'deleted';
}

/** Where the id stands seen from `bookId` (see `BookRowState`); 'absent' when no row has it. */
export async function transactionStateIn(bookId: string, id: string): Promise<BookRowState | 'absent'> {
  const db = await getDb();
  const [row] = await db.select<{ bookId: string; deletedAt: number | null }>(
    'SELECT book_id AS bookId, deleted_at AS deletedAt FROM transaction_ WHERE id = $1',
    [id],
  );
  if (!row) return 'absent';
  if (row.bookId !== bookId) return 'elsewhere';
  return row.deletedAt === null ? 'live' : 'deleted';
}

export interface RestoredTransaction {
  id: string;
  date: string;
  amountMinor: number;
  type: string;
  accountId: string;
  categoryId: string | null;
  notes: string | null;
}

/**
 * Brings a row of `bookId` back (deleted or not) with the given values; other columns keep theirs.
 * A row of another book is left as it is.
 */
export async function restoreTransaction(bookId: string, input: RestoredTransaction): Promise<void> {
  const db = await getDb();
  await db.execute(
    `UPDATE transaction_ SET deleted_at = NULL, date = $1, amount_minor = $2, type = $3, account_id = $4,
            category_id = $5, notes = $6, updated_at = $7
      WHERE id = $8 AND book_id = $9`,
    [
      input.date,
      input.amountMinor,
      input.type,
      input.accountId,
      input.categoryId,
      input.notes,
      Date.now(),
      input.id,
      bookId,
    ],
  );
}

/** "{recurrence id}|{date}" of every live row that paid an occurrence of one of the rules. */
export async function paidOccurrenceKeys(
  bookId: string,
  recurrenceIds: ReadonlyArray<string>,
): Promise<Set<string>> {
  if (recurrenceIds.length === 0) return new Set();
  const marks = recurrenceIds.map((_, i) => `$${i + 2}`).join(', ');
  const db = await getDb();
  const rows = await db.select<{ rid: string; d: string }>(
    `SELECT recurrence_id AS rid, date AS d FROM transaction_
      WHERE book_id = $1 AND deleted_at IS NULL AND recurrence_id IN (${marks})`,
    [bookId, ...recurrenceIds],
  );
  return new Set(rows.map((r) => `${r.rid}|${r.d}`));
}

export async function loanHasTransactionBetween(
  loanId: string,
  first: string,
  last: string,
): Promise<boolean> {
  const db = await getDb();
  const [row] = await db.select<{ c: number }>(
    `SELECT COUNT(*) AS c FROM transaction_
      WHERE loan_id = $1 AND deleted_at IS NULL AND date >= $2 AND date <= $3`,
    [loanId, first, last],
  );
  return (row?.c ?? 0) > 0;
}

export const INVESTMENT_TRANSACTIONS_SQL = `SELECT ${TRANSACTION_COLUMNS} FROM transaction_
      WHERE investment_id = $1 AND deleted_at IS NULL ORDER BY date DESC, created_at DESC`;

export async function listInvestmentTransactions(investmentId: string): Promise<Transaction[]> {
  const db = await getDb();
  return db.select<Transaction>(INVESTMENT_TRANSACTIONS_SQL, [investmentId]);
}

/**
 * The running balance of an account after each of the given rows: the opening balance plus,
 * in walk order over the rows `listAccountTransactions` reads, each own row moved by
 * `ACCOUNT_SIGN` and each transfer into the account added. Rows past the first `limit` of the
 * walk get none, like the list read.
 *
 * Only the page's stretch of the walk is summed row by row: everything older than the page's
 * oldest row comes from two sums over the account indexes, which carry the walk order and what a
 * balance sums, so a page of an account with many rows reads no table row outside the page.
 */
export function buildAccountRunningBalances(
  bookId: string,
  accountId: string,
  openingBalanceMinor: number,
  rowIds: ReadonlyArray<string>,
  limit: number = TRANSACTION_READ_LIMIT,
): Statement {
  const marks = rowIds.map((_, i) => `$${i + 5}`).join(', ');
  const own = `t.account_id = $2 AND t.deleted_at IS NULL AND t.book_id = $1`;
  // Rows that are the account's own are counted once, by the own side.
  const into = `t.transfer_account_id = $2 AND t.deleted_at IS NULL AND t.book_id = $1`;
  // The page's rows are found by id alone ("+" keeps the planner off the book's date index).
  return {
    sql: `WITH p AS (SELECT $1 AS book, $2 AS acc, $3 AS lim, $4 AS opening),
     page AS (
       SELECT t.date, t.created_at, t.id FROM transaction_ t
        WHERE t.id IN (${marks}) AND +t.book_id = $1 AND +t.deleted_at IS NULL
          AND (+t.account_id = $2 OR +t.transfer_account_id = $2)),
     lo AS (SELECT * FROM page t ORDER BY ${WALK_ORDER('t')} LIMIT 1),
     hi AS (SELECT * FROM page t ORDER BY ${LIST_ORDER} LIMIT 1),
     own_before AS (
       SELECT COALESCE(SUM(${signedAmountSql('t')}), 0) AS total, COUNT(*) AS n FROM transaction_ t
        WHERE ${own} AND ${walkKey('t')} < (SELECT date, created_at, id FROM lo)),
     into_before AS (
       SELECT COALESCE(SUM(t.amount_minor), 0) AS total, COALESCE(SUM(t.account_id <> $2), 0) AS n
         FROM transaction_ t
        WHERE ${into} AND ${walkKey('t')} < (SELECT date, created_at, id FROM lo)),
     stretch AS (
       SELECT t.date, t.created_at, t.id,
              ${signedAmountSql('t')} + CASE WHEN t.transfer_account_id = $2 THEN t.amount_minor ELSE 0 END AS moved
         FROM transaction_ t
        WHERE ${own} AND ${walkKey('t')} >= (SELECT date, created_at, id FROM lo)
          AND ${walkKey('t')} <= (SELECT date, created_at, id FROM hi)
       UNION ALL
       SELECT t.date, t.created_at, t.id, t.amount_minor FROM transaction_ t
        WHERE ${into} AND t.account_id <> $2
          AND ${walkKey('t')} >= (SELECT date, created_at, id FROM lo)
          AND ${walkKey('t')} <= (SELECT date, created_at, id FROM hi)),
     running AS (
       SELECT t.id, SUM(t.moved) OVER w AS total, ROW_NUMBER() OVER w AS place FROM stretch t
       WINDOW w AS (ORDER BY ${WALK_ORDER('t')} ROWS UNBOUNDED PRECEDING))
     SELECT running.id AS id, p.opening + own_before.total + into_before.total + running.total AS balanceMinor
       FROM running, own_before, into_before, p
      WHERE own_before.n + into_before.n + running.place <= p.lim AND running.id IN (SELECT id FROM page)`,
    params: [bookId, accountId, limit, openingBalanceMinor, ...rowIds],
  };
}

export async function accountRunningBalances(
  bookId: string,
  accountId: string,
  openingBalanceMinor: number,
  rowIds: ReadonlyArray<string>,
): Promise<Map<string, number>> {
  if (rowIds.length === 0) return new Map();
  const { sql, params } = buildAccountRunningBalances(bookId, accountId, openingBalanceMinor, rowIds);
  const db = await getDb();
  const rows = await db.select<{ id: string; balanceMinor: number }>(sql, params);
  return new Map(rows.map((r) => [r.id, r.balanceMinor]));
}

// Every live contribution (money put in, negative) and withdrawal of a book's holdings, keyed by
// holding: the back end reads it for the list's rates, so the rows never cross to the page.
// "+book_id" keeps the planner on the holdings' own index, the far smaller walk.
export const BOOK_INVESTMENT_FLOWS_SQL = `SELECT investment_id AS key, date,
       CASE type WHEN 'investment_out' THEN -amount_minor ELSE amount_minor END AS amountMinor
  FROM transaction_
 WHERE +book_id = $1 AND deleted_at IS NULL AND investment_id IS NOT NULL
   AND type IN ('investment_out', 'investment_in')`;

export interface MonthSpending {
  /** "YYYY-MM". */
  month: string;
  categoryId: string | null;
  spentMinor: number;
}

// One range of the report index (book, type, live, date, category), grouped without reading a row.
export const EXPENSE_BY_MONTH_AND_CATEGORY_SQL = `SELECT substr(date, 1, 7) AS month, category_id AS categoryId,
        SUM(amount_minor) AS spentMinor
   FROM transaction_
  WHERE book_id = $1 AND type = 'expense' AND date >= $2 AND date <= $3 AND deleted_at IS NULL
  GROUP BY month, categoryId ORDER BY month ASC, categoryId ASC`;

/** The live expense of each month and category between two dates ("YYYY-MM-DD", inclusive). */
export async function expenseByMonthAndCategory(
  bookId: string,
  from: string,
  to: string,
): Promise<MonthSpending[]> {
  const db = await getDb();
  return db.select<MonthSpending>(EXPENSE_BY_MONTH_AND_CATEGORY_SQL, [bookId, from, to]);
}

// Each category's own first day, from a JSON object of category id → "YYYY-MM-DD"; a category
// not named there is left out. The inner grouping follows the report index (no sort), so only
// its day totals are sorted by category, not every row.
export const EXPENSE_BY_CATEGORY_SINCE_SQL = `SELECT categoryId, SUM(spent) AS spentMinor
   FROM (SELECT date, category_id AS categoryId, SUM(amount_minor) AS spent
           FROM transaction_
          WHERE book_id = $1 AND type = 'expense' AND date >= $2 AND date < $3 AND deleted_at IS NULL
          GROUP BY date, category_id)
  WHERE date >= json_extract($4, '$."' || categoryId || '"')
  GROUP BY categoryId ORDER BY categoryId ASC`;

/**
 * The live expense of each category named in `since`, from its own first day there up to (not
 * including) `before`. Ids are matched as they stand: one holding a double quote matches nothing.
 */
export async function expenseByCategorySince(
  bookId: string,
  since: Readonly<Record<string, string>>,
  before: string,
): Promise<Array<{ categoryId: string; spentMinor: number }>> {
  const first = Object.values(since).reduce((a, b) => (b < a ? b : a), before);
  if (first >= before) return [];
  const db = await getDb();
  return db.select(EXPENSE_BY_CATEGORY_SINCE_SQL, [bookId, first, before, JSON.stringify(since)]);
}
