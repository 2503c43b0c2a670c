// Where a category's rows count when spending is added up by category: one rule for every screen
// that does so (budgets, reports), so their figures agree with each other and with the
// Transactions screen's "with sub-categories" drill-down.

export interface CategoryLink {
  id: string;
  parentId: string | null;
  deleted: boolean;
}

/**
 * The category each category's rows count in: its parent while that parent is a live top-level
 * category, whether the child itself is live or deleted (deleting a sub-category does not take
 * its spending out of its parent); otherwise itself. A child of a deleted parent stands alone,
 * as it does on the Categories screen, and categories nest one level only.
 */
export function categoryHomes(categories: ReadonlyArray<CategoryLink>): Map<string, string> {
  const byId = new Map(categories.map((c) => [c.id, c]));
  return new Map(
    categories.map((c) => {
      const parent = c.parentId === null ? undefined : byId.get(c.parentId);
      const counts = parent !== undefined && !parent.deleted && parent.parentId === null;
      return [c.id, counts ? parent.id : c.id];
    }),
  );
}
