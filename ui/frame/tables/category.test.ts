import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { insertCategory, updateCategory } from './category';

beforeEach(() => {
  fake.calls.length = 0;
});

describe('category statements', () => {
  it('inserts NULL for no colour, icon or parent', async () => {
    const id = await insertCategory({ bookId: 'b', name: 'Rent', kind: 'expense' });
    expect(fake.calls[0]?.params.slice(0, 7)).toEqual([id, 'b', 'Rent', 'expense', null, null, null]);
  });

  it('updates in the fixed column order, null clearing a column', async () => {
    await updateCategory('cat_1', { parentId: null, color: 'var(--cat-fun)', name: 'Fun' });
    expect(fake.calls[0]?.sql).toBe(
      'UPDATE category SET name = $1, color = $2, parent_id = $3, updated_at = $4 WHERE id = $5 AND deleted_at IS NULL',
    );
    expect(fake.calls[0]?.params.slice(0, 3)).toEqual(['Fun', 'var(--cat-fun)', null]);
  });
});
