// Every INSERT the table modules send, so new rows are stamped one way: created_at = updated_at
// once, deleted_at NULL (the showroom seed alone writes its rows' stamps as given).
import { getDb, type SqlParam } from '../db';
import type { Columns, Statement } from '../statements';

/**
 * Which stamps a new row gets: a live row has created_at and updated_at of one time and
 * deleted_at NULL; an append-only row (one that is removed outright) has created_at alone.
 */
export type Stamps = 'live' | 'append-only';

function stampColumns(stamps: Stamps, mark: string): { columns: string[]; values: string[] } {
  return stamps === 'live'
    ? { columns: ['created_at', 'updated_at', 'deleted_at'], values: [mark, mark, 'NULL'] }
    : { columns: ['created_at'], values: [mark] };
}

/**
 * The INSERT of one row: the given columns in order, each bound to the next placeholder, then the
 * stamps, all of them one placeholder holding `now`.
 */
export function buildInsert(
  table: string,
  values: ReadonlyArray<readonly [column: string, value: SqlParam]>,
  now: number = Date.now(),
  stamps: Stamps = 'live',
): Statement {
  const params: SqlParam[] = [...values.map(([, value]) => value), now];
  const stamp = stampColumns(stamps, `$${params.length}`);
  const columns = [...values.map(([column]) => column), ...stamp.columns];
  const marks = [...values.map((_, i) => `$${i + 1}`), ...stamp.values];
  return { sql: `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${marks.join(', ')})`, params };
}

/**
 * The INSERT of any number of rows in one statement, so they arrive all together or not at all.
 * `shared` columns take one value for every row; each row's own fields travel inside a single
 * JSON parameter, so no row's content ever enters the text and no placeholder limit applies.
 * A field a row leaves out is stored as NULL.
 */
export function buildInsertEach(
  table: string,
  shared: ReadonlyArray<readonly [column: string, value: SqlParam]>,
  columns: Columns,
  rows: ReadonlyArray<Readonly<Record<string, SqlParam | undefined>>>,
  now: number = Date.now(),
): Statement {
  const params: SqlParam[] = [...shared.map(([, value]) => value), now, JSON.stringify(rows)];
  // Each row is stamped `now` plus its place in the batch, so rows that tie on everything else
  // come back in the order given, the same on every read.
  const stamp = stampColumns('live', `$${params.length - 1} + key`);
  const names = [
    ...shared.map(([column]) => column),
    ...columns.map(([, column]) => column),
    ...stamp.columns,
  ];
  const values = [
    ...shared.map((_, i) => `$${i + 1}`),
    ...columns.map(([field]) => `json_extract(value, '$.${field}')`),
    ...stamp.values,
  ];
  return {
    sql: `INSERT INTO ${table} (${names.join(', ')}) SELECT ${values.join(', ')} FROM json_each($${params.length})`,
    params,
  };
}

/**
 * `buildInsertEach` where a row whose id is already taken by a deleted row with the same `shared`
 * values (the same book) brings that row back instead: it is undeleted, the `restored` columns
 * take the row's new values and updated_at is stamped; its other columns stay. A row whose id is
 * live, or taken by a row with other `shared` values, is left alone. The statement returns the id
 * of each row it inserted or restored; run it as a read. One statement, so every row lands or
 * none does.
 */
export function buildInsertOrRestoreEach(
  table: string,
  shared: ReadonlyArray<readonly [column: string, value: SqlParam]>,
  columns: Columns,
  restored: ReadonlyArray<string>,
  rows: ReadonlyArray<Readonly<Record<string, SqlParam | undefined>>>,
  now: number = Date.now(),
): Statement {
  const insert = buildInsertEach(table, shared, columns, rows, now);
  const sets = [
    'deleted_at = NULL',
    ...restored.map((c) => `${c} = excluded.${c}`),
    'updated_at = excluded.updated_at',
  ];
  // "WHERE true" tells the parser the ON CONFLICT belongs to the INSERT, not to the SELECT's join.
  return {
    sql: `${insert.sql} WHERE true ON CONFLICT (id) DO UPDATE SET ${sets.join(', ')} WHERE ${[
      `${table}.deleted_at IS NOT NULL`,
      ...shared.map(([c]) => `${table}.${c} = excluded.${c}`),
    ].join(' AND ')} RETURNING id`,
    params: insert.params,
  };
}

/**
 * The INSERT of whole rows exactly as given, stamps included, numbered in ascending order: for
 * writers that set every column themselves (the developer showroom's fixed data set).
 */
export function buildInsertRows(
  table: string,
  columns: ReadonlyArray<string>,
  rows: ReadonlyArray<ReadonlyArray<SqlParam>>,
): Statement {
  const params: SqlParam[] = [];
  const tuples = rows.map((row) => {
    const marks = row.map((value) => {
      params.push(value);
      return `$${params.length}`;
    });
    return `(${marks.join(', ')})`;
  });
  return { sql: `INSERT INTO ${table} (${columns.join(', ')}) VALUES ${tuples.join(', ')}`, params };
}

/** Runs an insert. */
export async function insert(statement: Statement): Promise<void> {
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
}
