import { describe, expect, it } from 'vitest';
import { buildInsert, buildInsertEach, buildInsertOrRestoreEach, buildInsertRows } from './insert';

describe('buildInsert', () => {
  it('binds each column in order, then stamps created_at and updated_at with one time', () => {
    expect(
      buildInsert(
        'book',
        [
          ['id', 'book_1'],
          ['name', 'Home'],
          ['kind', null],
        ],
        5,
      ),
    ).toEqual({
      sql: 'INSERT INTO book (id, name, kind, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $4, NULL)',
      params: ['book_1', 'Home', null, 5],
    });
  });

  it('gives an append-only row created_at alone', () => {
    expect(buildInsert('lending_repayment', [['id', 'lrp_1']], 9, 'append-only')).toEqual({
      sql: 'INSERT INTO lending_repayment (id, created_at) VALUES ($1, $2)',
      params: ['lrp_1', 9],
    });
  });
});

describe('buildInsertEach', () => {
  const COLUMNS = [
    ['id', 'id'],
    ['amountMinor', 'amount_minor'],
  ] as const;

  // Rows of one batch get the time plus their place in it (json_each's key), so rows that tie
  // on everything else keep the order they were given in.
  it('sends the rows as one JSON parameter after the shared values and the time', () => {
    const hostile = "x'); DROP TABLE t; --";
    const statement = buildInsertEach('t', [['book_id', 'b']], COLUMNS, [{ id: hostile, amountMinor: 1 }], 3);
    expect(statement.sql).toBe(
      "INSERT INTO t (book_id, id, amount_minor, created_at, updated_at, deleted_at) SELECT $1, json_extract(value, '$.id'), json_extract(value, '$.amountMinor'), $2 + key, $2 + key, NULL FROM json_each($3)",
    );
    expect(statement.params).toEqual(['b', 3, JSON.stringify([{ id: hostile, amountMinor: 1 }])]);
  });

  it('numbers from 1 without shared values', () => {
    const { sql, params } = buildInsertEach('t', [], COLUMNS, [], 4);
    expect(sql).toMatch(/\$1 \+ key, \$1 \+ key, NULL FROM json_each\(\$2\)$/);
    expect(params).toEqual([4, '[]']);
  });
});

describe('buildInsertOrRestoreEach', () => {
  it("undeletes a deleted id of the same book with the restored columns; spares a live one and another book's", () => {
    const { sql, params } = buildInsertOrRestoreEach(
      't',
      [['book_id', 'b']],
      [
        ['id', 'id'],
        ['amountMinor', 'amount_minor'],
        ['notes', 'notes'],
      ],
      ['amount_minor'],
      [{ id: 'x', amountMinor: 1 }],
      3,
    );
    expect(sql).toBe(
      "INSERT INTO t (book_id, id, amount_minor, notes, created_at, updated_at, deleted_at) SELECT $1, json_extract(value, '$.id'), json_extract(value, '$.amountMinor'), json_extract(value, '$.notes'), $2 + key, $2 + key, NULL FROM json_each($3) WHERE true ON CONFLICT (id) DO UPDATE SET deleted_at = NULL, amount_minor = excluded.amount_minor, updated_at = excluded.updated_at WHERE t.deleted_at IS NOT NULL AND t.book_id = excluded.book_id RETURNING id",
    );
    expect(params).toEqual(['b', 3, JSON.stringify([{ id: 'x', amountMinor: 1 }])]);
  });
});

describe('buildInsertRows', () => {
  it('numbers every value of every row in ascending order', () => {
    expect(
      buildInsertRows(
        'book',
        ['id', 'created_at'],
        [
          ['a', 1],
          ['b', 2],
        ],
      ),
    ).toEqual({
      sql: 'INSERT INTO book (id, created_at) VALUES ($1, $2), ($3, $4)',
      params: ['a', 1, 'b', 2],
    });
  });
});
