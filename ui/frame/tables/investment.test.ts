import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import {
  buildInsertInvestment,
  buildUpdateInvestment,
  getInvestment,
  insertInvestment,
  LIST_INVESTMENTS_SQL,
  softDeleteInvestment,
  updateInvestment,
} from './investment';

beforeEach(() => {
  fake.calls.length = 0;
  fake.rows = [];
});

describe('insertInvestment', () => {
  it.each([
    ['no value: 0 and never stamped', undefined, 0, null],
    ['a value of 0 is not stamped', 0, 0, null],
    ['a value above 0 is stamped now', 250000, 250000, 1_700],
  ])('%s', (_name, given, stored, stamp) => {
    const { params } = buildInsertInvestment(
      { bookId: 'book_1', name: 'Nifty', kind: 'index', currentValueMinor: given },
      1_700,
    );
    expect(params.slice(1)).toEqual(['book_1', 'Nifty', 'index', null, null, stored, stamp, 'INR', 1_700]);
  });

  it('writes allocation target NULL, keeps a given id, cost basis and currency', () => {
    const { sql, params } = buildInsertInvestment(
      { id: 'inv_given', bookId: 'b', name: 'G', kind: 'gold', costBasisMinor: 5, currencyCode: 'USD' },
      9,
    );
    expect(sql).toContain(
      'INSERT INTO investment (id, book_id, name, kind, allocation_target_pct, cost_basis_minor, current_value_minor, value_updated_at, currency_code, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $10, NULL)',
    );
    expect(params).toEqual(['inv_given', 'b', 'G', 'gold', null, 5, 0, null, 'USD', 9]);
  });

  it('returns the new "inv_" id it inserted', async () => {
    const id = await insertInvestment({ bookId: 'b', name: 'X', kind: 'other' });
    expect(id).toMatch(/^inv_[0-9A-HJKMNP-TV-Z]{26}$/);
    expect(fake.calls[0]?.params[0]).toBe(id);
  });
});

describe('updateInvestment', () => {
  it('assigns in the fixed order and stamps the value time right after the value', () => {
    const statement = buildUpdateInvestment('inv_1', { currentValueMinor: 0, kind: 'gold', name: 'N' }, 42);
    expect(statement).toEqual({
      sql: 'UPDATE investment SET name = $1, kind = $2, current_value_minor = $3, value_updated_at = $4, updated_at = $5 WHERE id = $6 AND deleted_at IS NULL',
      params: ['N', 'gold', 0, 42, 42, 'inv_1'],
    });
  });

  it('leaves the value time alone when no value is sent; a null cost basis is written as NULL', () => {
    expect(buildUpdateInvestment('inv_1', { costBasisMinor: null }, 7)).toEqual({
      sql: 'UPDATE investment SET cost_basis_minor = $1, updated_at = $2 WHERE id = $3 AND deleted_at IS NULL',
      params: [null, 7, 'inv_1'],
    });
  });

  it('runs nothing for an empty patch', async () => {
    await updateInvestment('inv_1', {});
    expect(fake.calls).toEqual([]);
  });
});

describe('reads and delete', () => {
  it('lists the book largest first, ties by name ignoring case', () => {
    expect(LIST_INVESTMENTS_SQL).toMatch(
      /WHERE book_id = \$1 AND deleted_at IS NULL\s+ORDER BY current_value_minor DESC, name COLLATE NOCASE ASC$/,
    );
  });

  it('gets a live holding by id, or null', async () => {
    expect(await getInvestment('inv_gone')).toBeNull();
    expect(fake.calls[0]?.sql).toMatch(/WHERE id = \$1 AND deleted_at IS NULL$/);
    expect(fake.calls[0]?.params).toEqual(['inv_gone']);
  });

  it('soft-deletes only a live row', async () => {
    await softDeleteInvestment('inv_1');
    const [call] = fake.calls;
    expect(call?.sql).toBe(
      'UPDATE investment SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
    );
    expect(call?.params[1]).toBe('inv_1');
  });
});
