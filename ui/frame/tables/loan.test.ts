import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { getLoan, insertLoan, listLoans, softDeleteLoan, updateLoan } from './loan';

const squash = (sql: string | undefined) => sql?.replace(/\s+/g, ' ').trim();

beforeEach(() => {
  fake.calls.length = 0;
  fake.rows = [];
});

describe('getLoan', () => {
  it('reads a live loan by id alone, in any book', async () => {
    fake.rows = [{ id: 'loan_1' }];
    expect(await getLoan('loan_1')).toEqual({ id: 'loan_1' });
    expect(squash(fake.calls[0]?.sql)).toMatch(/FROM loan WHERE id = \$1 AND deleted_at IS NULL$/);
    expect(fake.calls[0]?.params).toEqual(['loan_1']);
  });

  it('answers null when there is no such loan', async () => {
    expect(await getLoan('loan_x')).toBeNull();
  });
});

describe('insertLoan', () => {
  const terms = {
    bookId: 'book_1',
    accountId: 'acc_1',
    name: 'Home',
    kind: 'mortgage',
    principalMinor: 1000000,
    interestApr: 8.5,
    tenureMonths: 12,
    startDate: '2024-01-31',
    emiMinor: 88849,
  };

  it('writes all sixteen columns with the defaults: fixed tenure, INR, active', async () => {
    const id = await insertLoan(terms);
    expect(id).toMatch(/^loan_[0-9A-Z]{26}$/);
    const [call] = fake.calls;
    expect(squash(call?.sql)).toContain(
      'INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months, start_date, emi_minor, revolving, currency_code, status, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $14, NULL)',
    );
    expect(call?.params.slice(0, 13)).toEqual([
      id,
      'book_1',
      'acc_1',
      'Home',
      'mortgage',
      1000000,
      8.5,
      12,
      '2024-01-31',
      88849,
      0,
      'INR',
      'active',
    ]);
    // created_at and updated_at take the one time.
    expect(typeof call?.params[13]).toBe('number');
    expect(call?.params).toHaveLength(14);
  });

  it("keeps the caller's id and flags", async () => {
    await insertLoan({ ...terms, id: 'loan_given', revolving: 1, status: 'closed' });
    expect(fake.calls[0]?.params[0]).toBe('loan_given');
    expect(fake.calls[0]?.params[10]).toBe(1);
    expect(fake.calls[0]?.params[12]).toBe('closed');
  });
});

describe('updateLoan', () => {
  it('assigns in the fixed column order whatever the order of the patch', async () => {
    await updateLoan('loan_1', {
      status: 'closed',
      revolving: 0,
      emiMinor: 5,
      startDate: '2025-01-01',
      tenureMonths: 3,
      interestApr: 0,
      principalMinor: 7,
      accountId: 'acc_2',
      kind: 'auto',
      name: 'Car',
    });
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE loan SET name = $1, kind = $2, account_id = $3, principal_minor = $4, interest_apr = $5, tenure_months = $6, start_date = $7, emi_minor = $8, revolving = $9, status = $10, updated_at = $11 WHERE id = $12 AND deleted_at IS NULL',
    );
    expect(fake.calls[0]?.params.slice(0, 10)).toEqual([
      'Car',
      'auto',
      'acc_2',
      7,
      0,
      3,
      '2025-01-01',
      5,
      0,
      'closed',
    ]);
    expect(fake.calls[0]?.params[11]).toBe('loan_1');
  });

  it('sends nothing for an empty patch', async () => {
    await updateLoan('loan_1', {});
    expect(fake.calls).toEqual([]);
  });
});

it('softDeleteLoan stamps deleted_at and updated_at with one time', async () => {
  await softDeleteLoan('loan_1');
  expect(fake.calls[0]?.sql).toBe(
    'UPDATE loan SET deleted_at = $1, updated_at = $1 WHERE id = $2 AND deleted_at IS NULL',
  );
  expect(fake.calls[0]?.params[1]).toBe('loan_1');
});

describe('listLoans', () => {
  it('reads the live loans of one book, active first, then by name without case', async () => {
    await listLoans('book_1');
    const [call] = fake.calls;
    expect(call?.params).toEqual(['book_1']);
    expect(call?.sql).toContain('WHERE book_id = $1 AND deleted_at IS NULL');
    expect(call?.sql).toMatch(/ORDER BY \(status = 'active'\) DESC, name COLLATE NOCASE ASC$/);
    for (const alias of [
      'accountId',
      'principalMinor',
      'interestApr',
      'tenureMonths',
      'emiMinor',
      'startDate',
    ]) {
      expect(call?.sql).toContain(`AS ${alias}`);
    }
  });
});
