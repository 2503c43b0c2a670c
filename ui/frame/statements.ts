// Shared shapes of the table modules' statements, so every table follows the same rules: partial
// updates never touch a deleted row, soft deletes mark instead of removing. Inserts have their own
// home beside the tables (tables/insert.ts).
import { getDb, type SqlParam } from './db';
import { newId } from './ids';

export interface Statement {
  sql: string;
  params: SqlParam[];
}

/** Patch or row fields mapped to their columns, in the table's fixed order. */
export type Columns = ReadonlyArray<readonly [field: string, column: string]>;

/**
 * The UPDATE for a patch, with `columns` mapping patch fields to columns in the table's fixed
 * order. An absent (undefined) field is left alone, a null one is set to NULL. Returns null when
 * nothing is present: an empty patch sends no statement and leaves updated_at alone.
 */
export function buildPartialUpdate(
  table: string,
  columns: Columns,
  id: string,
  patch: Readonly<Record<string, SqlParam | undefined>>,
  now: number = Date.now(),
): Statement | null {
  const sets: string[] = [];
  const params: SqlParam[] = [];
  for (const [field, column] of columns) {
    const value = patch[field];
    if (value === undefined) continue;
    params.push(value);
    sets.push(`${column} = $${params.length}`);
  }
  if (sets.length === 0) return null;
  params.push(now);
  sets.push(`updated_at = $${params.length}`);
  params.push(id);
  return {
    sql: `UPDATE ${table} SET ${sets.join(', ')} WHERE id = $${params.length} AND deleted_at IS NULL`,
    params,
  };
}

export function buildSoftDelete(table: string, id: string, now: number = Date.now()): Statement {
  return {
    sql: `UPDATE ${table} SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL`,
    params: [now, id],
  };
}

/** Runs a partial update; does nothing for an empty patch. */
export async function partialUpdate(
  table: string,
  columns: Columns,
  id: string,
  patch: Readonly<Record<string, SqlParam | undefined>>,
): Promise<void> {
  const statement = buildPartialUpdate(table, columns, id, patch);
  if (!statement) return;
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
}

export async function softDelete(table: string, id: string): Promise<void> {
  const statement = buildSoftDelete(table, id);
  const db = await getDb();
  await db.execute(statement.sql, statement.params);
}

/** The caller's id, or the prefix, "_" and a new id body. */
export function rowId(prefix: string, id?: string | null): string {
  return id ?? `${prefix}_${newId()}`;
}
