// The accounts screen's own read: every account's balance, which sums its transactions. The rule
// lives in the frame, since the reports' net worth counts balances by it too.
export { ACCOUNT_BALANCES_SQL, accountBalances } from '../../frame/accountBalances';
