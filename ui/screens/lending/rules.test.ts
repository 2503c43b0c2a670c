import { describe, expect, it } from 'vitest';
import { outstandingAfter, readPositiveAmount } from './rules';

describe('readPositiveAmount', () => {
  it.each([
    ['plain', '250', 25_000],
    ['grouped with the sign and blanks', '₹ 1,25,000.50', 12_500_050],
    ['half a paisa rounds to even', '0.125', 12],
    ['empty', '', null],
    ['zero', '0', null],
    ['negative', '-5', null],
    ['words', 'ten', null],
    ['trailing junk', '12abc', null],
    ['infinite', '1e999', null],
    ['below one paisa', '0.004', null],
  ])('%s: %j', (_name, text, expected) => {
    expect(readPositiveAmount(text)).toBe(expected);
  });
});

describe('outstandingAfter', () => {
  it.each([
    ['nothing typed counts as 0', '', 50_000],
    ['unreadable counts as 0', 'abc', 50_000],
    ['a part-payment', '100.25', 39_975],
    ['the whole amount', '500', 0],
    ['more than outstanding stops at 0', '900', 0],
    ['beyond exact paise counts as 0', '1e300', 50_000],
  ])('%s', (_name, typed, expected) => {
    expect(outstandingAfter(50_000, typed)).toBe(expected);
  });
});
