// Copying a month's checklist forward, on the to_pay table's reads and writes.
import { insertToPay, listToPay } from '../../frame/tables/toPay';
import { monthKey } from '../../frame/dates';
import { moveDueDate, parseMonthKey, shiftMonth } from './rules';

/**
 * Adds the previous month's items to `month` as new unticked items, in list order, with due dates
 * moved into `month`. What `month` already holds is not looked at: copying twice adds twice.
 * Returns the number of items copied.
 */
export async function copyPreviousMonth(bookId: string, month: string): Promise<number> {
  const target = parseMonthKey(month);
  const previous = shiftMonth(target.year, target.month, -1);
  const items = await listToPay(bookId, monthKey(previous));
  for (const item of items) {
    await insertToPay({
      bookId,
      month,
      name: item.name,
      amountMinor: item.amountMinor,
      dueDate: moveDueDate(item.dueDate, target),
      sourceKind: item.sourceKind,
      sourceAccountId: item.sourceAccountId,
      sourceLoanId: item.sourceLoanId,
      sort: item.sort,
    });
  }
  return items.length;
}
