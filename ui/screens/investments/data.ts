// The investments screen's own read: what was put into each holding, summed from its linked
// transactions.
import { getDb } from '../../frame/db';

export interface Invested {
  /** Contributions minus withdrawals, in paise. */
  investedMinor: number;
  /** Linked contribution and withdrawal rows. */
  contributionCount: number;
  /** Of them, contributions (money put in): a holding without one has no rate. */
  putInCount: number;
}

// "+book_id" keeps the planner off the book's date index: the holdings' own index is the far
// smaller walk.
export const INVESTED_BY_INVESTMENT_SQL = `SELECT investment_id AS investmentId,
       SUM(CASE WHEN type = 'investment_out' THEN amount_minor ELSE 0 END) AS outMinor,
       SUM(CASE WHEN type = 'investment_in' THEN amount_minor ELSE 0 END) AS inMinor,
       COUNT(*) AS contributionCount,
       SUM(type = 'investment_out') AS putInCount
  FROM transaction_
 WHERE +book_id = $1 AND deleted_at IS NULL AND investment_id IS NOT NULL
   AND type IN ('investment_out', 'investment_in')
 GROUP BY investment_id`;

/** What was put into each holding of the book; holdings without linked rows are absent. */
export async function investedByInvestment(bookId: string): Promise<Map<string, Invested>> {
  const db = await getDb();
  const rows = await db.select<{
    investmentId: string;
    outMinor: number;
    inMinor: number;
    contributionCount: number;
    putInCount: number;
  }>(INVESTED_BY_INVESTMENT_SQL, [bookId]);
  return new Map(
    rows.map((r) => [
      r.investmentId,
      {
        investedMinor: r.outMinor - r.inMinor,
        contributionCount: r.contributionCount,
        putInCount: r.putInCount,
      },
    ]),
  );
}
