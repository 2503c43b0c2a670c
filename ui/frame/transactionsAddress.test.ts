import { describe, expect, it } from 'vitest';
import { NO_ADDRESS, readTransactionsAddress, transactionsHref } from './transactionsAddress';

const read = (query: string) => readTransactionsAddress(new URLSearchParams(query));

describe('transactions address', () => {
  it('reads back every filter it writes', () => {
    const filter = {
      ...NO_ADDRESS,
      from: '2025-04-01',
      to: '2026-03-31',
      categoryId: 'c1',
      withChildren: true,
      type: 'expense',
      q: "50% off ' _x\\",
      tag: 'trip; goa',
      min: '100',
      max: '2500.50',
      accountId: 'a1',
    };
    const href = transactionsHref(filter);
    expect(href.startsWith('/transactions?')).toBe(true);
    expect(read(href.slice('/transactions?'.length))).toEqual(filter);
  });

  it('leaves unset filters out of the link', () => {
    expect(transactionsHref({})).toBe('/transactions');
    expect(transactionsHref({ type: 'income' })).toBe('/transactions?type=income');
    expect(transactionsHref({ uncategorised: true, type: 'expense' })).toBe(
      '/transactions?type=expense&uncategorised=1',
    );
  });

  it.each([
    ['from=2025-13-01', 'from'],
    ['to=2025-04-32', 'to'],
    ['month=2025-4', 'month'],
    ['type=spending', 'type'],
    ['min=-5', 'min'],
    ['max=1e9', 'max'],
    ['max=12.345', 'max'],
  ])('drops the malformed %s', (query) => {
    expect(read(query)).toEqual(NO_ADDRESS);
  });

  it('ignores children without a category and uncategorised with one', () => {
    expect(read('children=1').withChildren).toBe(false);
    expect(read('category=c1&uncategorised=1')).toEqual({ ...NO_ADDRESS, categoryId: 'c1' });
  });

  it('reads a malformed percent escape without throwing', () => {
    expect(() => read('q=%E0%A4%A')).not.toThrow();
  });
});
