import { describe, expect, it } from 'vitest';
import { ACCOUNT_BALANCES_SQL } from './accountBalances';
import { signedAmountSql } from './tables/transaction';

describe('ACCOUNT_BALANCES_SQL', () => {
  it("sums the account's own rows by the shared sign rule", () => {
    expect(ACCOUNT_BALANCES_SQL).toContain(`SUM(${signedAmountSql('t')})`);
  });
});
