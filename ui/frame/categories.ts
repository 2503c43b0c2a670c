import { getDb } from './db';

export interface Category {
  id: string;
  bookId: string;
  name: string;
  kind: string;
  color: string | null;
  icon: string | null;
  parentId: string | null;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** A book's live categories by kind, then by name ignoring case. */
export async function listCategories(bookId: string): Promise<Category[]> {
  const db = await getDb();
  return db.select<Category>(
    `SELECT id, book_id AS bookId, name, kind, color, icon, parent_id AS parentId,
            created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt
       FROM category WHERE book_id = $1 AND deleted_at IS NULL ORDER BY kind ASC, name COLLATE NOCASE ASC`,
    [bookId],
  );
}
