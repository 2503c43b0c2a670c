// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { CategoryView, type CategoryData } from './CategoryView';
import { categoryReport, type CategorySum, type ReportCategory } from './model';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const categories: ReportCategory[] = [
  { id: 'cat_food', name: 'Food', parentId: null, deleted: false },
  { id: 'cat_dining', name: 'Dining', parentId: 'cat_food', deleted: false },
  { id: 'cat_grocery', name: 'Groceries', parentId: 'cat_food', deleted: false },
  { id: 'cat_snacks', name: 'Snacks', parentId: 'cat_food', deleted: false },
];
const sums: CategorySum[] = [
  { type: 'expense', categoryId: 'cat_dining', totalMinor: 30000, count: 2 },
  { type: 'expense', categoryId: 'cat_grocery', totalMinor: 20000, count: 1 },
  { type: 'expense', categoryId: 'cat_snacks', totalMinor: 10000, count: 1 },
];

function draw(drawn = categories, drawnSums = sums): HTMLElement {
  const data: CategoryData = {
    kind: 'category',
    expense: categoryReport(drawnSums, 'expense', drawn),
    income: categoryReport([], 'income', drawn),
    invested: { totalMinor: 0, count: 0 },
    withdrawn: { totalMinor: 0, count: 0 },
  };
  const host = document.createElement('div');
  act(() =>
    createRoot(host).render(
      <MemoryRouter>
        <CategoryView data={data} range={{ from: '2026-04-01', to: '2026-04-30' }} />
      </MemoryRouter>,
    ),
  );
  return host;
}

describe('CategoryView', () => {
  it('gives each child row its own id, and the toggle names every one', () => {
    const host = draw();
    const rows = [...host.querySelectorAll<HTMLTableRowElement>('tr.report-child')];
    expect(rows).toHaveLength(3);
    const ids = rows.map((r) => r.id);
    expect(new Set(ids).size).toBe(3);
    expect(ids.every((id) => id !== '')).toBe(true);
    const toggle = host.querySelector('button.report-toggle');
    expect(toggle?.getAttribute('aria-controls')?.split(' ')).toEqual(ids);
  });

  it("links a group with its sub-categories only when they count in it: a deleted parent's do not", () => {
    const host = draw(
      [
        { id: 'cat_food', name: 'Food', parentId: null, deleted: false },
        { id: 'cat_dining', name: 'Dining', parentId: 'cat_food', deleted: true },
        { id: 'cat_travel', name: 'Travel', parentId: null, deleted: true },
        { id: 'cat_taxi', name: 'Taxi', parentId: 'cat_travel', deleted: false },
      ],
      [
        { type: 'expense', categoryId: 'cat_dining', totalMinor: 30000, count: 1 },
        { type: 'expense', categoryId: 'cat_travel', totalMinor: 20000, count: 1 },
        { type: 'expense', categoryId: 'cat_taxi', totalMinor: 10000, count: 1 },
      ],
    );
    const href = (name: string) =>
      [...host.querySelectorAll('a')].find((a) => a.textContent === name)?.getAttribute('href');
    expect(href('Food')).toBe(
      '/transactions?from=2026-04-01&to=2026-04-30&category=cat_food&type=expense&children=1',
    );
    expect(href('Travel (deleted)')).toBe(
      '/transactions?from=2026-04-01&to=2026-04-30&category=cat_travel&type=expense',
    );
    expect(href('Taxi')).toBe('/transactions?from=2026-04-01&to=2026-04-30&category=cat_taxi&type=expense');
  });
});
