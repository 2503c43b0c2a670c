import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { insertAccount, toggleArchived, updateAccount } from './account';

beforeEach(() => {
  fake.calls.length = 0;
});

describe('account statements', () => {
  it('inserts with the opening balance, INR and not archived by default', async () => {
    const id = await insertAccount({ bookId: 'book_1', name: 'Cash', kind: 'cash' });
    expect(id).toMatch(/^acc_[0-9A-Z]{26}$/);
    const [call] = fake.calls;
    expect(call?.params.slice(0, 7)).toEqual([id, 'book_1', 'Cash', 'cash', 0, 'INR', 0]);
    expect(call?.params).toHaveLength(8);
    // created_at and updated_at take the one time.
    expect(call?.sql).toContain(
      'created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $8, NULL)',
    );
  });

  it('updates in the fixed column order', async () => {
    await updateAccount('acc_1', { archived: 1, currencyCode: 'INR', openingBalanceMinor: -5, name: 'X' });
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE account SET name = $1, opening_balance_minor = $2, currency_code = $3, archived = $4, updated_at = $5 WHERE id = $6 AND deleted_at IS NULL',
    );
  });

  it.each([
    [true, 0],
    [false, 1],
  ])('toggling an account archived=%s sets %i', async (archivedNow, value) => {
    await toggleArchived('acc_1', archivedNow);
    expect(fake.calls[0]?.params[0]).toBe(value);
  });
});
