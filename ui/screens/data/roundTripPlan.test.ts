import { describe, expect, it } from 'vitest';
import type { BookRowState } from '../../frame/tables/transaction';
import { importIds, planImport, type ImportAction } from './roundTripPlan';

const stored = new Map<string, BookRowState>([
  ['live', 'live'],
  ['gone', 'deleted'],
  ['theirs', 'elsewhere'],
]);

describe('planImport', () => {
  it.each<[string, Array<string | undefined>, ImportAction[]]>([
    ['a live id is skipped', ['live'], ['skip']],
    ['a deleted id is restored', ['gone'], ['restore']],
    ['an absent id is inserted', ['new'], ['insert']],
    ['a row without an id is inserted', [undefined], ['insert']],
    ['an empty id counts as none', [''], ['insert']],
    ['an absent id twice: inserted, then skipped', ['new', 'new'], ['insert', 'skip']],
    ['a deleted id twice: restored, then skipped', ['gone', 'gone'], ['restore', 'skip']],
    ['a live id twice: skipped both times', ['live', 'live'], ['skip', 'skip']],
    ['rows without ids never collide', [undefined, undefined], ['insert', 'insert']],
    // Another book's row, deleted or live, is never brought back nor skipped for this book.
    ["another book's id comes in under a new id, each time", ['theirs', 'theirs'], ['renew', 'renew']],
    [
      'a mixed file keeps file order',
      ['gone', undefined, 'live', 'new', 'gone', 'new'],
      ['restore', 'insert', 'skip', 'insert', 'skip', 'skip'],
    ],
  ])('%s', (_, ids, actions) => {
    const records = ids.map((id) => (id === undefined ? {} : { id }));
    expect(planImport(records, stored)).toEqual(actions);
  });

  it('leaves the stored states it was given untouched', () => {
    const states = new Map<string, BookRowState>([['gone', 'deleted']]);
    planImport([{ id: 'gone' }, { id: 'new' }], states);
    expect([...states]).toEqual([['gone', 'deleted']]);
  });
});

describe('importIds', () => {
  it('lists each id once, in first-seen order, leaving out rows without one', () => {
    expect(importIds([{ id: 'b' }, {}, { id: 'a' }, { id: 'b' }, { id: '' }])).toEqual(['b', 'a']);
  });
});
