import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { listBudgetChanges, removeBudgetFrom, setBudgetFrom } from './budget';
import { listRolloverCategories, setRollover } from './budgetRollover';

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
  fake.rows = [];
});

/** Placeholders are bound in the order they first appear, so they must first appear as $1, $2, …. */
function firstAppearances(sql: string): number[] {
  const seen: number[] = [];
  for (const m of sql.matchAll(/\$(\d+)/g)) {
    const n = Number(m[1]);
    if (!seen.includes(n)) seen.push(n);
  }
  return seen;
}

describe('budget table', () => {
  it("lists a book's live changes by category and month", async () => {
    await listBudgetChanges('book_1');
    expect(fake.calls[0]?.params).toEqual(['book_1']);
    expect(fake.calls[0]?.sql).toContain(
      'WHERE book_id = $1 AND deleted_at IS NULL ORDER BY category_id ASC, month ASC',
    );
  });

  it('sets a month as an upsert guarded by the live expense category, its placeholders in order', async () => {
    fake.answers.push([{ id: 'bud_x' }]);
    expect(
      await setBudgetFrom({ bookId: 'b', categoryId: 'c', month: '2025-04', amountMinor: 1200000 }, 7),
    ).toBe(true);
    const [call] = fake.calls;
    expect(call?.kind).toBe('select');
    expect(firstAppearances(call?.sql ?? '')).toEqual([1, 2, 3, 4, 5, 6]);
    expect(call?.params.slice(1)).toEqual(['b', 'c', '2025-04', 1200000, 7]);
    expect(call?.params[0]).toMatch(/^bud_[0-9A-Z]{26}$/);
    expect(call?.sql).toContain("c.deleted_at IS NULL AND c.kind = 'expense'");
    expect(call?.sql).toContain('ON CONFLICT (category_id, month) WHERE deleted_at IS NULL');
  });

  it('sets from a month on as stopping does: the changes after it are deleted', async () => {
    fake.answers.push([{ id: 'bud_x' }]);
    expect(
      await setBudgetFrom({ bookId: 'b', categoryId: 'c', month: '2025-05', amountMinor: 1200000 }, 7),
    ).toBe(true);
    expect(fake.calls).toHaveLength(2);
    expect(fake.calls[1]?.sql).toContain(
      'WHERE book_id = $2 AND category_id = $3 AND month > $4 AND deleted_at IS NULL',
    );
    expect(fake.calls[1]?.params).toEqual([7, 'b', 'c', '2025-05']);
  });

  it('answers false and removes nothing when the category is gone', async () => {
    fake.answers.push([]);
    expect(await removeBudgetFrom('b', 'c', '2025-06', 9)).toBe(false);
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]?.params.slice(1)).toEqual(['b', 'c', '2025-06', null, 9]);
  });

  it('removes from a month: a NULL change there, later changes deleted', async () => {
    fake.answers.push([{ id: 'bud_x' }]);
    expect(await removeBudgetFrom('b', 'c', '2025-06', 9)).toBe(true);
    expect(fake.calls[1]?.sql).toContain(
      'WHERE book_id = $2 AND category_id = $3 AND month > $4 AND deleted_at IS NULL',
    );
    expect(fake.calls[1]?.params).toEqual([9, 'b', 'c', '2025-06']);
  });
});

describe('budget_rollover table', () => {
  it('lists the categories that roll over', async () => {
    fake.rows = [{ categoryId: 'c1' }, { categoryId: 'c2' }];
    expect(await listRolloverCategories('b')).toEqual(['c1', 'c2']);
    expect(fake.calls[0]?.sql).toContain('WHERE book_id = $1 AND rollover = 1');
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('switches the flag (%s) with one upsert', async (on, flag) => {
    await setRollover('b', 'c', on, 5);
    expect(fake.calls[0]?.params).toEqual(['c', 'b', flag, 5]);
    expect(fake.calls[0]?.sql).toContain(
      'ON CONFLICT (category_id) DO UPDATE SET rollover = excluded.rollover',
    );
  });
});
