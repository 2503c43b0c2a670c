import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { insertSavedSearch, listSavedSearches, softDeleteSavedSearch } from './savedSearch';

const oneLine = (sql: string) => sql.replace(/\s+/g, ' ').trim();

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

describe('saved searches', () => {
  it("lists the book's live ones, oldest first", async () => {
    await listSavedSearches('book_1');
    expect(fake.calls[0]?.params).toEqual(['book_1']);
    expect(oneLine(fake.calls[0]?.sql ?? '')).toBe(
      'SELECT id, book_id AS bookId, name, filter, created_at AS createdAt FROM saved_search WHERE book_id = $1 AND deleted_at IS NULL ORDER BY created_at ASC, id ASC',
    );
  });

  it('inserts a name and its filter under a new id, stamped once', async () => {
    const id = await insertSavedSearch({ bookId: 'b', name: 'Rent', filter: '?q=rent' }, 7);
    expect(id).toMatch(/^srch_[0-9A-Z]{26}$/);
    expect(oneLine(fake.calls[0]?.sql ?? '')).toBe(
      'INSERT INTO saved_search (id, book_id, name, filter, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $5, NULL)',
    );
    expect(fake.calls[0]?.params).toEqual([id, 'b', 'Rent', '?q=rent', 7]);
  });

  it('removes by soft delete', async () => {
    await softDeleteSavedSearch('srch_1');
    expect(fake.calls[0]?.sql).toContain(
      'UPDATE saved_search SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
    );
    expect(fake.calls[0]?.params.at(-1)).toBe('srch_1');
  });
});
