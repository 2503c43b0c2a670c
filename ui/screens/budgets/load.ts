// What both views read, in parallel where they can: categories, budget changes, rollover flags
// and the expense the figures need.
import { formatYmd, lastDayOfMonth } from '../../frame/dates';
import { listBudgetChanges } from '../../frame/tables/budget';
import { listRolloverCategories } from '../../frame/tables/budgetRollover';
import { listCategories, listCategoryNodes } from '../../frame/tables/category';
import { expenseByCategorySince, expenseByMonthAndCategory } from '../../frame/tables/transaction';
import { budgetableCategories, countsIn, type BudgetInputs, type SpendingRow } from './model';
import { previousMonth, runStart } from './rollover';

const firstDay = (month: string) => `${month}-01`;
const lastDay = (month: string) => {
  const year = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  return formatYmd(year, m, lastDayOfMonth(year, m));
};

async function readBudgets(bookId: string) {
  const [categories, changes, rollover, nodes] = await Promise.all([
    listCategories(bookId),
    listBudgetChanges(bookId),
    listRolloverCategories(bookId),
    listCategoryNodes(bookId),
  ]);
  const deletedCategories = nodes.filter((n) => n.deletedAt !== null);
  return { categories, deletedCategories, changes, rollover: new Set(rollover) };
}

/** Each month of `from` to `to` ("YYYY-MM"), with its spending; no carry is followed. */
export async function loadYearInputs(bookId: string, from: string, to: string): Promise<BudgetInputs> {
  const [budgets, spending] = await Promise.all([
    readBudgets(bookId),
    expenseByMonthAndCategory(bookId, firstDay(from), lastDay(to)),
  ]);
  return { ...budgets, spending };
}

/**
 * One month, with what each rolling-over category carries into it. What a run of budgeted months
 * carries is its budgets less its spending, wherever in the run that spending fell; so the months
 * before `month` are read as one sum per category, placed at the run's first month.
 */
export async function loadMonthInputs(bookId: string, month: string): Promise<BudgetInputs> {
  const [budgets, spending] = await Promise.all([
    readBudgets(bookId),
    expenseByMonthAndCategory(bookId, firstDay(month), lastDay(month)),
  ]);
  const before = previousMonth(month);
  const home = countsIn(budgets.categories, budgets.deletedCategories);
  const starts = new Map<string, string>();
  for (const category of budgetableCategories(budgets.categories)) {
    if (!budgets.rollover.has(category.id)) continue;
    const start = runStart(
      budgets.changes.filter((c) => c.categoryId === category.id),
      before,
    );
    if (start !== null) starts.set(category.id, start);
  }
  if (starts.size === 0) return { ...budgets, spending };
  // A child's spending counts from its parent's run.
  const since: Record<string, string> = {};
  for (const [id, parent] of home) {
    const start = starts.get(parent);
    if (start !== undefined) since[id] = firstDay(start);
  }
  const carried = await expenseByCategorySince(bookId, since, firstDay(month));
  const earlier: SpendingRow[] = carried.map((row) => ({
    month: starts.get(home.get(row.categoryId) ?? '') ?? before,
    categoryId: row.categoryId,
    spentMinor: row.spentMinor,
  }));
  return { ...budgets, spending: [...earlier, ...spending] };
}
