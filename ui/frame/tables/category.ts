// The category table's statements: the only code that reads or writes it.
import { getDb } from '../db';
import { partialUpdate, rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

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

export const CATEGORY_KINDS: ReadonlyArray<{ kind: string; label: string }> = [
  { kind: 'income', label: 'Income' },
  { kind: 'expense', label: 'Expense' },
  { kind: 'investment', label: 'Investment' },
];

/** The swatches offered, with what each stores in `color`. */
export const CATEGORY_COLOURS: ReadonlyArray<{ name: string; color: string | null }> = [
  { name: 'No colour', color: null },
  { name: 'Blue', color: 'var(--cat-rent)' },
  { name: 'Amber', color: 'var(--cat-food)' },
  { name: 'Violet', color: 'var(--cat-transit)' },
  { name: 'Teal', color: 'var(--cat-utils)' },
  { name: 'Red', color: 'var(--cat-fun)' },
  { name: 'Stone', color: 'var(--cat-other)' },
];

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

export interface NewCategory {
  bookId: string;
  name: string;
  kind: string;
  color?: string | null;
  icon?: string | null;
  parentId?: string | null;
  id?: string;
}

export async function insertCategory(input: NewCategory): Promise<string> {
  const id = rowId('cat', input.id);
  await insert(
    buildInsert('category', [
      ['id', id],
      ['book_id', input.bookId],
      ['name', input.name],
      ['kind', input.kind],
      ['color', input.color ?? null],
      ['icon', input.icon ?? null],
      ['parent_id', input.parentId ?? null],
    ]),
  );
  return id;
}

export interface CategoryPatch {
  name?: string;
  kind?: string;
  color?: string | null;
  icon?: string | null;
  parentId?: string | null;
}

export const CATEGORY_COLUMNS = [
  ['name', 'name'],
  ['kind', 'kind'],
  ['color', 'color'],
  ['icon', 'icon'],
  ['parentId', 'parent_id'],
] as const;

export async function updateCategory(id: string, patch: CategoryPatch): Promise<void> {
  await partialUpdate('category', CATEGORY_COLUMNS, id, { ...patch });
}

export async function softDeleteCategory(id: string): Promise<void> {
  await softDelete('category', id);
}

/** A category as the reports group by it: deleted ones too, since their rows keep their id. */
export interface CategoryNode {
  id: string;
  name: string;
  parentId: string | null;
  deletedAt: number | null;
}

export const CATEGORY_NODES_SQL = `SELECT id, name, parent_id AS parentId, deleted_at AS deletedAt
  FROM category WHERE book_id = $1`;

/** Every category of a book, deleted or live, with its parent. */
export async function listCategoryNodes(bookId: string): Promise<CategoryNode[]> {
  const db = await getDb();
  return db.select<CategoryNode>(CATEGORY_NODES_SQL, [bookId]);
}
