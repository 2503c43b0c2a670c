import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb as fake } from '../../frame/testing/fakeDb';

vi.mock('../../frame/db', () => import('../../frame/testing/fakeDb').then((m) => m.fakeDbModule));

import { loadMonthInputs } from './load';
import { monthView } from './model';

const category = (id: string, name: string, parentId: string | null = null) => ({
  id,
  bookId: 'b',
  name,
  kind: 'expense',
  color: null,
  icon: null,
  parentId,
});
const CATEGORIES = [
  category('cat_groc', 'Groceries'),
  category('cat_veg', 'Vegetables', 'cat_groc'),
  category('cat_rent', 'Rent'),
];
const CHANGES = [
  { categoryId: 'cat_groc', month: '2025-04', amountMinor: 1200000, updatedAt: 1 },
  { categoryId: 'cat_rent', month: '2025-04', amountMinor: 2000000, updatedAt: 1 },
];

beforeEach(() => {
  fake.calls.length = 0;
  fake.answers.length = 0;
});

describe('loadMonthInputs', () => {
  it('reads what a rolling-over category carries as one sum per category of its run, children with it', async () => {
    // April 10,000 + 500 in the child, May 15,000: June starts from 12,000 − 1,500.
    fake.answers.push(
      CATEGORIES,
      CHANGES,
      [{ categoryId: 'cat_groc' }],
      [],
      [],
      [
        { categoryId: 'cat_groc', spentMinor: 2500000 },
        { categoryId: 'cat_veg', spentMinor: 50000 },
      ],
    );
    const inputs = await loadMonthInputs('b', '2025-06');
    const carried = fake.calls[5];
    expect(carried?.params).toEqual([
      'b',
      '2025-04-01',
      '2025-06-01',
      JSON.stringify({ cat_groc: '2025-04-01', cat_veg: '2025-04-01' }),
    ]);
    expect(fake.calls[4]?.params).toEqual(['b', '2025-06-01', '2025-06-30']);
    const june = monthView(inputs, '2025-06');
    expect(june.lines.map((l) => [l.category.name, l.carriedMinor, l.availableMinor])).toEqual([
      ['Groceries', -150000, 1050000],
      ['Rent', 0, 2000000],
    ]);
  });

  it('reads nothing more when no category rolls over, or the run starts this month', async () => {
    fake.answers.push(CATEGORIES, CHANGES, [], [], []);
    await loadMonthInputs('b', '2025-06');
    fake.answers.push(CATEGORIES, CHANGES, [{ categoryId: 'cat_groc' }], [], []);
    await loadMonthInputs('b', '2025-04');
    expect(fake.calls).toHaveLength(10);
  });
});
