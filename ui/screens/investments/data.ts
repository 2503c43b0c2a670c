// The investments screen's own read: what was put into each holding, summed from its linked
// transactions.
import { getDb } from '../../frame/db';
import type { InvestmentFlowRow } from '../../frame/tables/transaction';

export interface Invested {
  /** Contributions minus withdrawals, in paise. */
  investedMinor: number;
  /** Linked contribution and withdrawal rows. */
  contributionCount: number;
}

// "+book_id" keeps the planner off the book's date index: the holdings' own index is the far
// smaller walk.
export const INVESTED_BY_INVESTMENT_SQL = `SELECT investment_id AS investmentId,
       SUM(CASE WHEN type = 'investment_out' THEN amount_minor ELSE 0 END) AS outMinor,
       SUM(CASE WHEN type = 'investment_in' THEN amount_minor ELSE 0 END) AS inMinor,
       COUNT(*) AS contributionCount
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
  }>(INVESTED_BY_INVESTMENT_SQL, [bookId]);
  return new Map(
    rows.map((r) => [
      r.investmentId,
      { investedMinor: r.outMinor - r.inMinor, contributionCount: r.contributionCount },
    ]),
  );
}

/**
 * The same map from the rows the list reads for its rates (live contributions and withdrawals of
 * the book's holdings): one read of them serves both.
 */
export function investedFromFlows(rows: ReadonlyArray<InvestmentFlowRow>): Map<string, Invested> {
  const byHolding = new Map<string, Invested>();
  for (const row of rows) {
    const sign = row.type === 'investment_out' ? 1 : row.type === 'investment_in' ? -1 : 0;
    if (sign === 0) continue;
    const sum = byHolding.get(row.investmentId) ?? { investedMinor: 0, contributionCount: 0 };
    sum.investedMinor += sign * row.amountMinor;
    sum.contributionCount++;
    byHolding.set(row.investmentId, sum);
  }
  return byHolding;
}
