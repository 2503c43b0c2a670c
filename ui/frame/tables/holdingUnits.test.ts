import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { listBookUnitMoves, listHoldingUnitMoves, setUnits } from './holdingUnits';

const oneLine = (sql: string) => sql.replace(/\s+/g, ' ').trim();

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

describe('holding units', () => {
  it("reads a holding's live moves with their live units, oldest first", async () => {
    await listHoldingUnitMoves('inv_1');
    const sql = oneLine(fake.calls[0]?.sql ?? '');
    expect(fake.calls[0]?.params).toEqual(['inv_1']);
    expect(sql).toContain('LEFT JOIN holding_units u ON u.txn_id = t.id AND u.deleted_at IS NULL');
    expect(sql).toContain(
      "t.deleted_at IS NULL AND t.type IN ('investment_out', 'investment_in') AND t.investment_id = $1",
    );
    expect(sql).toMatch(/ORDER BY t\.date ASC, t\.created_at ASC, t\.id ASC$/);
  });

  it("reads the book's by holding", async () => {
    await listBookUnitMoves('book_1');
    expect(fake.calls[0]?.params).toEqual(['book_1']);
    expect(oneLine(fake.calls[0]?.sql ?? '')).toContain('AND t.book_id = $1 AND t.investment_id IS NOT NULL');
  });

  it('writes units only beside a live contribution or withdrawal of the book, replacing any', async () => {
    fake.answers.push([{ txn_id: 'txn_1' }]);
    expect(await setUnits('book_1', 'txn_1', 15000, 7)).toBe(true);
    expect(fake.calls[0]?.params).toEqual([15000, 7, 'txn_1', 'book_1']);
    const sql = oneLine(fake.calls[0]?.sql ?? '');
    expect(sql).toContain('SELECT t.id, t.book_id, $1, $2, $2, NULL FROM transaction_ t');
    expect(sql).toContain('WHERE t.id = $3 AND t.book_id = $4 AND t.deleted_at IS NULL');
    expect(sql).toContain('ON CONFLICT (txn_id) DO UPDATE SET units_e4 = excluded.units_e4');
    fake.answers.push([]);
    expect(await setUnits('book_1', 'txn_gone', 15000, 7)).toBe(false);
  });
});
