import { describe, expect, it } from 'vitest';
import { buildPartialUpdate, buildSoftDelete } from './statements';

const ACCOUNT = [
  ['name', 'name'],
  ['kind', 'kind'],
  ['openingBalanceMinor', 'opening_balance_minor'],
  ['archived', 'archived'],
] as const;

describe('buildPartialUpdate', () => {
  it('sends nothing for an empty patch', () => {
    expect(buildPartialUpdate('account', ACCOUNT, 'acc_1', {})).toBeNull();
    expect(buildPartialUpdate('account', ACCOUNT, 'acc_1', { name: undefined })).toBeNull();
  });

  it('assigns present fields in the table order, then updated_at, and spares deleted rows', () => {
    expect(buildPartialUpdate('account', ACCOUNT, 'acc_1', { archived: 1, name: 'Cash' }, 1000)).toEqual({
      sql: 'UPDATE account SET name = $1, archived = $2, updated_at = $3 WHERE id = $4 AND deleted_at IS NULL',
      params: ['Cash', 1, 1000, 'acc_1'],
    });
  });

  it('sets a null field to NULL', () => {
    expect(buildPartialUpdate('account', ACCOUNT, 'acc_1', { kind: null }, 7)).toEqual({
      sql: 'UPDATE account SET kind = $1, updated_at = $2 WHERE id = $3 AND deleted_at IS NULL',
      params: [null, 7, 'acc_1'],
    });
  });

  it('ignores fields that are not columns of the table', () => {
    expect(buildPartialUpdate('account', ACCOUNT, 'a', { bookId: 'x' } as never)).toBeNull();
  });
});

describe('buildSoftDelete', () => {
  it('marks deleted_at and updated_at with one time, only on a live row', () => {
    expect(buildSoftDelete('category', 'cat_1', 42)).toEqual({
      sql: 'UPDATE category SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
      params: [42, 'cat_1'],
    });
  });
});
