// A book's saved searches: the only code that reads or writes the saved_search table. `filter`
// is the Transactions screen's address query ("?q=rent&min=1000"), so a saved search is read
// back by the one reader every link to that screen goes through.
import { getDb } from '../db';
import { rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

export interface SavedSearch {
  id: string;
  bookId: string;
  name: string;
  filter: string;
  createdAt: number;
}

/** The most a name may hold. */
export const SAVED_SEARCH_NAME_MAX = 60;

/** The book's live saved searches, oldest first. */
export async function listSavedSearches(bookId: string): Promise<SavedSearch[]> {
  const db = await getDb();
  return db.select<SavedSearch>(
    `SELECT id, book_id AS bookId, name, filter, created_at AS createdAt
       FROM saved_search WHERE book_id = $1 AND deleted_at IS NULL
      ORDER BY created_at ASC, id ASC`,
    [bookId],
  );
}

export async function insertSavedSearch(
  fields: { bookId: string; name: string; filter: string; id?: string },
  now: number = Date.now(),
): Promise<string> {
  const id = rowId('srch', fields.id);
  await insert(
    buildInsert(
      'saved_search',
      [
        ['id', id],
        ['book_id', fields.bookId],
        ['name', fields.name],
        ['filter', fields.filter],
      ],
      now,
    ),
  );
  return id;
}

export async function softDeleteSavedSearch(id: string): Promise<void> {
  await softDelete('saved_search', id);
}
