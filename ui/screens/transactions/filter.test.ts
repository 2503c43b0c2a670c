import { describe, expect, it } from 'vitest';
import {
  NO_ADDRESS,
  readTransactionsAddress,
  type TransactionsAddress,
} from '../../frame/transactionsAddress';
import {
  anyFilter,
  FROM_AFTER_TO,
  MIN_ABOVE_MAX,
  screenFilter,
  searchWords,
  SEARCH_WORDS_MAX,
  TOO_MANY_WORDS,
} from './filter';

const at = (patch: Partial<TransactionsAddress>) => screenFilter({ ...NO_ADDRESS, ...patch });

describe('screenFilter', () => {
  it.each([
    ['nothing set', {}, {}],
    [
      'a month: February of a leap year',
      { month: '2028-02' },
      { dateFrom: '2028-02-01', dateTo: '2028-02-29' },
    ],
    [
      'a month: February of a common year',
      { month: '2027-02' },
      { dateFrom: '2027-02-01', dateTo: '2027-02-28' },
    ],
    ['a month: a 30-day month', { month: '2026-04' }, { dateFrom: '2026-04-01', dateTo: '2026-04-30' }],
    ['a month: December', { month: '2026-12' }, { dateFrom: '2026-12-01', dateTo: '2026-12-31' }],
    ['a range', { from: '2026-04-01', to: '2027-03-31' }, { dateFrom: '2026-04-01', dateTo: '2027-03-31' }],
    ['an open-ended range', { from: '2026-04-10' }, { dateFrom: '2026-04-10', dateTo: '' }],
    // Both set (a link can carry both): their overlap.
    [
      'a month inside a range',
      { month: '2026-05', from: '2026-04-01', to: '2027-03-31' },
      { dateFrom: '2026-05-01', dateTo: '2026-05-31' },
    ],
    [
      'a range inside a month',
      { month: '2026-05', from: '2026-05-10', to: '2026-05-12' },
      { dateFrom: '2026-05-10', dateTo: '2026-05-12' },
    ],
    ['rupees to paise', { min: '99.5', max: '1500' }, { minMinor: 9950, maxMinor: 150000 }],
    ['an equal min and max', { min: '10', max: '10.00' }, { minMinor: 1000, maxMinor: 1000 }],
    ['words', { q: '  rent   Café ' }, { words: ['rent', 'Café'] }],
    [
      'the rest as they stand',
      { accountId: 'acc_1', categoryId: 'cat_1', withChildren: true, type: 'expense', tag: 'food' },
      { accountId: 'acc_1', categoryId: 'cat_1', withChildren: true, type: 'expense', tag: 'food' },
    ],
  ])('%s', (_name, patch, expected) => {
    const got = at(patch);
    expect(got.ok).toBe(true);
    if (got.ok) expect(got.filters).toMatchObject(expected);
  });

  it.each([
    ['min above max', { min: '1500', max: '99.99' }, MIN_ABOVE_MAX],
    ['From after To', { from: '2026-05-02', to: '2026-05-01' }, FROM_AFTER_TO],
  ])('refuses %s', (_name, patch, refusal) => {
    expect(at(patch)).toEqual({ ok: false, refusal });
  });

  // Each word is one more test of every row's text: a search is held to a few words, and says so.
  it.each([
    ['eight words: all searched, nothing said', 8, 8, ''],
    ['nine words: the first eight searched, and said so', 9, 8, TOO_MANY_WORDS],
    ['forty words: the same', 40, 8, TOO_MANY_WORDS],
  ])('%s', (_name, typed, searched, note) => {
    const words = Array.from({ length: typed }, (_, i) => `w${i}`);
    const got = at({ q: words.join(' ') });
    expect(got).toMatchObject({ ok: true, note, filters: { words: words.slice(0, searched) } });
  });

  it('names the limit in its note', () => {
    expect(SEARCH_WORDS_MAX).toBe(8);
    expect(TOO_MANY_WORDS).toBe('A search takes at most 8 words; the words after the 8th are left out.');
  });

  it('a month outside the range leaves an empty overlap, not a refusal', () => {
    expect(at({ month: '2026-01', from: '2026-04-01' })).toMatchObject({
      ok: true,
      filters: { dateFrom: '2026-04-01', dateTo: '2026-01-31' },
    });
  });
});

describe('searchWords', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['rent', ['rent']],
    ["50% o'neil\ta_b", ['50%', "o'neil", 'a_b']],
  ])('%j', (q, words) => {
    expect(searchWords(q)).toEqual(words);
  });
});

describe('anyFilter', () => {
  it('is off only with nothing set', () => {
    expect(anyFilter(NO_ADDRESS)).toBe(false);
    expect(anyFilter(readTransactionsAddress(new URLSearchParams('uncategorised=1')))).toBe(true);
    expect(anyFilter(readTransactionsAddress(new URLSearchParams('q=rent')))).toBe(true);
    // A malformed address is no filter at all.
    expect(anyFilter(readTransactionsAddress(new URLSearchParams('min=abc&from=2026-13-01&type=x')))).toBe(
      false,
    );
  });
});
