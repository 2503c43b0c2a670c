// The month and year views drawn from what the budget screen reads: live categories, budget
// changes, rollover flags and spending by month and category. Pure.
import { categoryHomes } from '../../frame/categoryHomes';
import type { Category } from '../../frame/tables/category';
import { budgetInForce, budgetMonths, inForceSince, type BudgetChange, type BudgetMonth } from './rollover';

export interface SpendingRow {
  /** "YYYY-MM". */
  month: string;
  categoryId: string | null;
  spentMinor: number;
}

export interface CategoryChange extends BudgetChange {
  categoryId: string;
}

export interface BudgetInputs {
  categories: ReadonlyArray<Category>;
  /** The book's deleted categories: a deleted sub-category's spending still counts in its parent. */
  deletedCategories: ReadonlyArray<{ id: string; parentId: string | null }>;
  changes: ReadonlyArray<CategoryChange>;
  /** Categories whose leftover carries into the next month. */
  rollover: ReadonlySet<string>;
  spending: ReadonlyArray<SpendingRow>;
}

/**
 * The category each category's spending counts in, by the rule Reports follows too: its parent
 * while that parent is a live top-level category, else itself. Deleted categories are in the map
 * only when given.
 */
export function countsIn(
  categories: ReadonlyArray<Category>,
  deleted: ReadonlyArray<{ id: string; parentId: string | null }> = [],
): Map<string, string> {
  return categoryHomes([
    ...categories.map((c) => ({ id: c.id, parentId: c.parentId, deleted: false })),
    ...deleted.map((c) => ({ id: c.id, parentId: c.parentId, deleted: true })),
  ]);
}

/** The categories a budget may be set for: live top-level expense categories, by name. */
export function budgetableCategories(categories: ReadonlyArray<Category>): Category[] {
  const home = countsIn(categories);
  return categories
    .filter((c) => c.kind === 'expense' && home.get(c.id) === c.id)
    .sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' }));
}

/** Where a row of spending lands: a live category (its parent's), none, or a deleted category. */
export type SpendingHome =
  { kind: 'category'; id: string } | { kind: 'none' } | { kind: 'deleted'; id: string };

function spendingByHome(inputs: BudgetInputs): Map<string, Map<string, number>> {
  const home = countsIn(inputs.categories, inputs.deletedCategories);
  const live = new Set(inputs.categories.map((c) => c.id));
  const out = new Map<string, Map<string, number>>();
  for (const row of inputs.spending) {
    const at = row.categoryId === null ? null : (home.get(row.categoryId) ?? row.categoryId);
    const key = at === null ? 'none' : live.has(at) ? `cat:${at}` : `deleted:${at}`;
    const months = out.get(key) ?? new Map<string, number>();
    months.set(row.month, (months.get(row.month) ?? 0) + row.spentMinor);
    out.set(key, months);
  }
  return out;
}

function changesByCategory(inputs: BudgetInputs): Map<string, CategoryChange[]> {
  const out = new Map<string, CategoryChange[]>();
  for (const change of inputs.changes)
    out.set(change.categoryId, [...(out.get(change.categoryId) ?? []), change]);
  return out;
}

export interface BudgetLine extends BudgetMonth {
  category: Category;
  rollover: boolean;
  /** The month the amount in force was set from. */
  sinceMonth: string;
  /**
   * The amount in force (or, rolling over, one before it) is no budget the form would write:
   * negative, a fraction of a paisa, beyond exact paise. Its figures are NaN and summed nowhere.
   */
  unreadable: boolean;
}

/** A stored budget amount the screen can use: a whole number of paise, 0 and up, exact. */
export function readableBudget(amountMinor: number): boolean {
  return Number.isSafeInteger(amountMinor) && amountMinor >= 0;
}

function unreadableIn(changes: ReadonlyArray<BudgetChange>, month: string, rollover: boolean): boolean {
  const inForce = budgetInForce(changes, month);
  if (inForce !== null && !readableBudget(inForce)) return true;
  return (
    rollover &&
    changes.some((c) => c.month <= month && c.amountMinor !== null && !readableBudget(c.amountMinor))
  );
}

export interface NotBudgetedLine {
  home: SpendingHome;
  /** The category's name; empty for no category or a deleted one. */
  name: string;
  spentMinor: number;
}

export interface MonthView {
  lines: BudgetLine[];
  budgetedMinor: number;
  spentMinor: number;
  availableMinor: number;
  notBudgeted: NotBudgetedLine[];
  notBudgetedMinor: number;
}

const NONE: ReadonlyMap<string, number> = new Map();

/** One month: a line per budgeted category, the totals, and the spending no budget covers. */
export function monthView(inputs: BudgetInputs, month: string): MonthView {
  const spending = spendingByHome(inputs);
  const changes = changesByCategory(inputs);
  const lines: BudgetLine[] = [];
  for (const category of budgetableCategories(inputs.categories)) {
    const own = changes.get(category.id) ?? [];
    const rollover = inputs.rollover.has(category.id);
    const sinceMonth = inForceSince(own, month) ?? month;
    if (unreadableIn(own, month, rollover)) {
      const spentMinor = spending.get(`cat:${category.id}`)?.get(month) ?? 0;
      const nothing = { budgetedMinor: NaN, carriedMinor: 0, availableMinor: NaN };
      lines.push({ month, ...nothing, spentMinor, category, rollover, sinceMonth, unreadable: true });
      continue;
    }
    const [figures] = budgetMonths(own, spending.get(`cat:${category.id}`) ?? NONE, rollover, [month]);
    if (!figures) continue;
    lines.push({ ...figures, category, rollover, sinceMonth, unreadable: false });
  }
  // An unreadable budget covers nothing: its spending stays under Not budgeted.
  const readable = lines.filter((l) => !l.unreadable);
  const covered = new Set(readable.map((l) => `cat:${l.category.id}`));
  const names = new Map(inputs.categories.map((c) => [c.id, c.name]));
  const notBudgeted: NotBudgetedLine[] = [];
  for (const [key, months] of spending) {
    const spentMinor = months.get(month) ?? 0;
    if (covered.has(key) || spentMinor === 0) continue;
    const [kind = '', id = ''] = key.split(/:(.*)/);
    const home: SpendingHome =
      kind === 'cat'
        ? { kind: 'category', id }
        : kind === 'deleted'
          ? { kind: 'deleted', id }
          : { kind: 'none' };
    notBudgeted.push({ home, name: kind === 'cat' ? (names.get(id) ?? '') : '', spentMinor });
  }
  notBudgeted.sort((a, b) => b.spentMinor - a.spentMinor || a.name.localeCompare(b.name));
  const sum = (xs: number[]) => xs.reduce((a, b) => a + b, 0);
  return {
    lines,
    budgetedMinor: sum(readable.map((l) => l.budgetedMinor)),
    spentMinor: sum(readable.map((l) => l.spentMinor)),
    availableMinor: sum(readable.map((l) => l.availableMinor)),
    notBudgeted,
    notBudgetedMinor: sum(notBudgeted.map((l) => l.spentMinor)),
  };
}

export interface YearCell {
  month: string;
  /** Null in a month without a budget, or with one that cannot be read (`unreadable`). */
  budgetedMinor: number | null;
  unreadable?: boolean;
  spentMinor: number;
}

export interface YearLine {
  category: Category;
  /** Some month's budget is unreadable: that cell shows none, and the sums leave it out. */
  unreadable: boolean;
  cells: YearCell[];
  budgetedMinor: number;
  spentMinor: number;
}

export interface YearView {
  months: string[];
  lines: YearLine[];
  /** Per month, over every line: budgeted and spent. */
  totals: Array<{ month: string; budgetedMinor: number; spentMinor: number }>;
  budgetedMinor: number;
  spentMinor: number;
}

/** The given months (a financial year's twelve): a line per category budgeted in any of them. */
export function yearView(inputs: BudgetInputs, months: ReadonlyArray<string>): YearView {
  const spending = spendingByHome(inputs);
  const changes = changesByCategory(inputs);
  const lines: YearLine[] = [];
  for (const category of budgetableCategories(inputs.categories)) {
    const spent = spending.get(`cat:${category.id}`) ?? NONE;
    const figures = budgetMonths(changes.get(category.id) ?? [], spent, false, months);
    if (figures.every((f) => f === null)) continue;
    let unreadable = false;
    const cells = months.map((month, i) => {
      const budgeted = figures[i]?.budgetedMinor ?? null;
      const usable = budgeted === null || readableBudget(budgeted);
      if (!usable) unreadable = true;
      const spentMinor = spent.get(month) ?? 0;
      return usable
        ? { month, budgetedMinor: budgeted, spentMinor }
        : { month, budgetedMinor: null, spentMinor, unreadable: true };
    });
    lines.push({
      category,
      unreadable,
      cells,
      budgetedMinor: cells.reduce((a, c) => a + (c.budgetedMinor ?? 0), 0),
      spentMinor: cells.reduce((a, c) => a + c.spentMinor, 0),
    });
  }
  const totals = months.map((month, i) => ({
    month,
    budgetedMinor: lines.reduce((a, l) => a + (l.cells[i]?.budgetedMinor ?? 0), 0),
    spentMinor: lines.reduce((a, l) => a + (l.cells[i]?.spentMinor ?? 0), 0),
  }));
  return {
    months: [...months],
    lines,
    totals,
    budgetedMinor: lines.reduce((a, l) => a + l.budgetedMinor, 0),
    spentMinor: lines.reduce((a, l) => a + l.spentMinor, 0),
  };
}
