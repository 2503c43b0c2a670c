import { getDb } from '../../frame/db';
import { rowId } from '../../frame/statements';

export interface CreateBookInput {
  name: string;
  kind: string;
  baseCurrency?: string;
  id?: string;
}

/** Inserts a book and returns its id. */
export async function createBook({ name, kind, baseCurrency, id }: CreateBookInput): Promise<string> {
  const bookId = rowId('book', id);
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO book (id, name, kind, base_currency, created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, NULL)`,
    [bookId, name, kind, baseCurrency ?? 'INR', now, now],
  );
  return bookId;
}
