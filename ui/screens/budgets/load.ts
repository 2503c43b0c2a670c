// What both views read, in parallel: categories, budget changes, rollover flags and the expense
// of the months the figures need.
import { formatYmd, lastDayOfMonth } from '../../frame/dates';
import { listBudgetChanges } from '../../frame/tables/budget';
import { listRolloverCategories } from '../../frame/tables/budgetRollover';
import { listCategories } from '../../frame/tables/category';
import { expenseByMonthAndCategory } from '../../frame/tables/transaction';
import type { BudgetInputs } from './model';

const firstDay = (month: string) => `${month}-01`;
const lastDay = (month: string) => {
  const year = Number(month.slice(0, 4));
  const m = Number(month.slice(5, 7));
  return formatYmd(year, m, lastDayOfMonth(year, m));
};

/**
 * The inputs for months `from` to `to` ("YYYY-MM"). With `carry` the spending read starts at the
 * book's first budget month too, so a rollover can be followed from its start.
 */
export async function loadBudgetInputs(
  bookId: string,
  from: string,
  to: string,
  carry: boolean,
): Promise<BudgetInputs> {
  const [categories, changes, rollover] = await Promise.all([
    listCategories(bookId),
    listBudgetChanges(bookId),
    listRolloverCategories(bookId),
  ]);
  const earliest = carry ? changes.reduce((at, c) => (c.month < at ? c.month : at), from) : from;
  const spending = await expenseByMonthAndCategory(bookId, firstDay(earliest), lastDay(to));
  return { categories, changes, rollover: new Set(rollover), spending };
}
