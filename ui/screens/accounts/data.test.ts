import { describe, expect, it } from 'vitest';
import { signedAmountSql } from '../../frame/tables/transaction';
import { ACCOUNT_BALANCES_SQL } from './data';

describe('ACCOUNT_BALANCES_SQL', () => {
  it("sums the account's own rows by the shared sign rule", () => {
    expect(ACCOUNT_BALANCES_SQL).toContain(`SUM(${signedAmountSql('t')})`);
  });
});
