import { invokeCommand } from './commands';
import { TOO_LARGE } from './money';

export type SqlParam = string | number | null;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface Db {
  select<Row = Record<string, unknown>>(sql: string, params?: SqlParam[]): Promise<Row[]>;
  execute(sql: string, params?: SqlParam[]): Promise<ExecuteResult>;
}

// A number beyond ±(2^53 − 1) has already lost its exact value here: no write or read sends one
// (an amount or a count the page would then store wrong), whichever form or import made it.
async function checked(params: SqlParam[]): Promise<SqlParam[]> {
  if (params.some((p) => typeof p === 'number' && !(Math.abs(p) <= Number.MAX_SAFE_INTEGER))) {
    throw new Error(TOO_LARGE);
  }
  return params;
}

const db: Db = {
  select: async <Row>(sql: string, params: SqlParam[] = []) =>
    invokeCommand<Row[]>('db_select', { sql, params: await checked(params) }),
  execute: async (sql: string, params: SqlParam[] = []) =>
    invokeCommand<ExecuteResult>('db_execute', { sql, params: await checked(params) }),
};

/** The database handle; table and data modules ask for it at the start of each operation. */
export async function getDb(): Promise<Db> {
  return db;
}
