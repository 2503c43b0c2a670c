import { listAccountTransactions } from './data';
import { runningBalances } from './model';

/** The account's balance after each of its rows, keyed by row id. */
export async function accountRunningBalances(
  bookId: string,
  accountId: string,
  openingBalanceMinor: number,
): Promise<Map<string, number>> {
  const rows = await listAccountTransactions(bookId, accountId);
  return runningBalances(rows, accountId, openingBalanceMinor);
}
