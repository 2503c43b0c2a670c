import { invokeCommand } from './commands';

export type SqlParam = string | number | null;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export interface Db {
  select<Row = Record<string, unknown>>(sql: string, params?: SqlParam[]): Promise<Row[]>;
  execute(sql: string, params?: SqlParam[]): Promise<ExecuteResult>;
}

const db: Db = {
  select: <Row>(sql: string, params: SqlParam[] = []) => invokeCommand<Row[]>('db_select', { sql, params }),
  execute: (sql: string, params: SqlParam[] = []) =>
    invokeCommand<ExecuteResult>('db_execute', { sql, params }),
};

/** The database handle; table and data modules ask for it at the start of each operation. */
export async function getDb(): Promise<Db> {
  return db;
}
