import { listCategories, type Category } from '../../frame/categories';
import { getDb } from '../../frame/db';
import { partialUpdate, rowId, softDelete } from '../../frame/statements';

export { listCategories, type Category };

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
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO category (id, book_id, name, kind, color, icon, parent_id, created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, NULL)`,
    [
      id,
      input.bookId,
      input.name,
      input.kind,
      input.color ?? null,
      input.icon ?? null,
      input.parentId ?? null,
      now,
      now,
    ],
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
