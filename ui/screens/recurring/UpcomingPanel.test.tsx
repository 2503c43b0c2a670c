// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { localToday } from '../../frame/dates';
import type { NewTransaction } from '../../frame/tables/transaction';
import type { Recurrence } from '../../frame/tables/recurrence';
import type { RecurrenceArgs } from './engine';
import { addDays } from './rules';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Pending {
  rule: RecurrenceArgs;
  resolve(dates: string[]): void;
}
const fake = vi.hoisted(() => ({
  pending: [] as Pending[],
  inserted: [] as NewTransaction[],
  /** The dates of the last 30 days each rule's overdue read answers at once. */
  past: new Map<string, string[]>(),
  paid: new Set<string>(),
  /** The rules as saved, when a test changes one behind the panel's back. */
  saved: new Map<string, Recurrence | null>(),
}));
vi.mock('./engine', async () => {
  const { localToday } = await import('../../frame/dates');
  return {
    nextOccurrences: (rule: RecurrenceArgs & { id?: string }, from: string) =>
      from < localToday()
        ? Promise.resolve(fake.past.get(rule.startDate) ?? [])
        : new Promise<string[]>((resolve) => fake.pending.push({ rule, resolve })),
  };
});
vi.mock('../../frame/tables/transaction', () => ({
  paidOccurrenceKeys: async () => new Set(fake.paid),
  insertTransaction: async (input: NewTransaction) => {
    fake.inserted.push(input);
    return 'txn_1';
  },
}));
vi.mock('../../frame/tables/recurrence', () => ({
  getRecurrence: async (id: string) => (fake.saved.has(id) ? fake.saved.get(id) : null),
}));

import { UpcomingPanel } from './UpcomingPanel';

const rule = (id: string, over: Partial<Recurrence> = {}): Recurrence => ({
  id,
  bookId: 'book_1',
  frequency: 'monthly',
  interval: 1,
  dayOfMonth: null,
  weekdayMask: 0,
  startDate: '2025-01-01',
  endDate: null,
  rrule: 'R',
  templateAccountId: 'acc_1',
  templateCategoryId: 'cat_1',
  templateAmountMinor: 250000,
  templateType: 'expense',
  templateTransferAccountId: null,
  templateNotes: `Rule ${id}`,
  createdAt: 1,
  updatedAt: 1,
  deletedAt: null,
  ...over,
});

let root: Root;
let container: HTMLDivElement;
const onPaid = vi.fn();
const soon = addDays(localToday(), 3);

const draw = (rules: Recurrence[]) =>
  act(async () =>
    root.render(
      <UpcomingPanel bookId="book_1" rules={rules} accounts={[]} categories={[]} onPaid={onPaid} />,
    ),
  );
/** Answers the oldest waiting occurrence call, or the newest. */
const answer = (dates: string[], newest = false) =>
  act(async () => {
    (newest ? fake.pending.pop() : fake.pending.shift())?.resolve(dates);
  });
const labels = () => [...container.querySelectorAll('.upcoming-label')].map((e) => e.textContent);

beforeEach(() => {
  fake.pending.length = 0;
  fake.inserted.length = 0;
  fake.past.clear();
  fake.paid.clear();
  fake.saved.clear();
  onPaid.mockReset();
  container = document.createElement('div');
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
});

describe('UpcomingPanel', () => {
  it('drops the answer for a rule list that was replaced', async () => {
    await draw([rule('a')]);
    expect(container.textContent).toContain('Loading…');
    await draw([rule('b')]);
    await answer([soon], true);
    expect(labels()).toEqual(['Rule b']);
    await answer([soon]); // a's dates, arriving after b's list took over
    expect(labels()).toEqual(['Rule b']);
  });

  it('books the occurrence on its own date and hides it at once', async () => {
    fake.saved.set('a', rule('a', { templateCategoryId: null, templateNotes: null }));
    await draw([rule('a', { templateCategoryId: null, templateNotes: null })]);
    await answer([soon, addDays(soon, 40)]);
    expect(labels()).toEqual(['Monthly']); // the second date lies past the 30 days
    const button = container.querySelector('button');
    expect(button?.textContent).toBe('Mark paid');
    await act(async () => button?.click());
    expect(fake.inserted).toEqual([
      {
        bookId: 'book_1',
        date: soon,
        amountMinor: 250000,
        type: 'expense',
        accountId: 'acc_1',
        transferAccountId: null,
        categoryId: null,
        notes: null,
        recurrenceId: 'a',
      },
    ]);
    expect(onPaid).toHaveBeenCalledTimes(1);
    expect(container.textContent).toContain('All clear for the next 30 days.');
  });

  it('refuses a transfer without destination and writes nothing', async () => {
    fake.saved.set('a', rule('a', { templateType: 'transfer' }));
    await draw([rule('a', { templateType: 'transfer' })]);
    await answer([soon]);
    await act(async () => container.querySelector('button')?.click());
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(
      '"Rule a" is a transfer but has no destination account. Edit its template and pick where the money goes.',
    );
    expect(fake.inserted).toEqual([]);
    expect(onPaid).not.toHaveBeenCalled();
  });

  // The template was just saved; the page has not drawn the new rule list yet.
  it('marks paid with the saved template, not the one it drew', async () => {
    fake.saved.set('a', rule('a', { templateType: 'transfer', templateTransferAccountId: 'acc_2' }));
    await draw([rule('a', { templateType: 'transfer' })]);
    await answer([soon]);
    await act(async () => container.querySelector('button')?.click());
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(fake.inserted).toMatchObject([{ type: 'transfer', transferAccountId: 'acc_2', date: soon }]);
    expect(onPaid).toHaveBeenCalledTimes(1);
  });

  it('says why when the saved rule refuses, and the reload that follows keeps saying it', async () => {
    fake.saved.set('a', rule('a', { templateType: 'transfer' }));
    await draw([rule('a')]);
    await answer([soon]);
    await act(async () => container.querySelector('button')?.click());
    const refusal =
      '"Rule a" is a transfer but has no destination account. Edit its template and pick where the money goes.';
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(refusal);
    await draw([rule('a', { templateType: 'transfer' })]);
    await answer([soon]);
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(refusal);
    expect(fake.inserted).toEqual([]);
  });

  it('says so when the rule was deleted meanwhile', async () => {
    await draw([rule('a')]);
    await answer([soon]);
    await act(async () => container.querySelector('button')?.click());
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(
      'This recurrence was deleted meanwhile; nothing was recorded.',
    );
    expect(fake.inserted).toEqual([]);
  });

  it('keeps unpaid occurrences of the last 30 days as Overdue, each with its Mark paid', async () => {
    const yesterday = addDays(localToday(), -1);
    const old = addDays(localToday(), -31);
    const r = rule('a', { startDate: '2024-02-02' });
    fake.saved.set('a', r);
    fake.past.set('2024-02-02', [old, addDays(localToday(), -20), yesterday, localToday()]);
    fake.paid.add(`a|${addDays(localToday(), -20)}`);
    await draw([r]);
    await answer([soon]);
    const overdue = container.querySelector('[aria-label="Overdue"]');
    expect(overdue?.querySelectorAll('tbody tr')).toHaveLength(1);
    expect(overdue?.querySelector('td')?.textContent).toBe(yesterday);
    const upcoming = container.querySelector('[aria-label="Upcoming"]');
    expect([...(upcoming?.querySelectorAll('tbody td.num') ?? [])].map((e) => e.textContent)).toEqual([soon]);
    await act(async () => overdue?.querySelector('button')?.click());
    expect(fake.inserted).toMatchObject([{ date: yesterday, recurrenceId: 'a' }]);
    expect(container.querySelector('[aria-label="Overdue"]')).toBeNull();
  });

  it('is not drawn without rules', async () => {
    await draw([]);
    expect(container.innerHTML).toBe('');
  });
});
