import type { Db, SqlParam } from '../db';

/** One statement a table or data module sent. */
export interface FakeDbCall {
  kind: 'select' | 'execute';
  sql: string;
  params: SqlParam[];
}

/**
 * A stand-in for the database in table and data module tests. Every statement is recorded in `calls`; a
 * select answers with the next of `answers` while there are any, else with `rows`.
 */
export const fakeDb = {
  calls: [] as FakeDbCall[],
  answers: [] as unknown[][],
  rows: [] as unknown[],
};

const db = {
  select: async (sql: string, params: SqlParam[] = []) => {
    fakeDb.calls.push({ kind: 'select', sql, params });
    return fakeDb.answers.shift() ?? fakeDb.rows;
  },
  execute: async (sql: string, params: SqlParam[] = []) => {
    fakeDb.calls.push({ kind: 'execute', sql, params });
    return { rowsAffected: 1, lastInsertId: 0 };
  },
} as Db;

/**
 * What a test's `vi.mock` of the db module answers with:
 * `vi.mock('../../frame/db', () => import('../../frame/testing/fakeDb').then((m) => m.fakeDbModule));`
 */
export const fakeDbModule = { getDb: async (): Promise<Db> => db };
