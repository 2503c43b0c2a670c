import { describe, expect, it } from 'vitest';
import { outstandingAfter, readPositiveAmount } from './rules';

describe('readPositiveAmount', () => {
  it.each([
    ['plain', '250', 25_000],
    ['grouped with the sign and blanks', '₹ 1,25,000.50', 12_500_050],
    ['half a paisa rounds to even', '0.125', 12],
  ])('%s: %j', (_name, text, expected) => {
    expect(readPositiveAmount(text, 'Enter a valid amount.')).toEqual({ ok: true, value: expected });
  });

  it.each([
    ['empty', ''],
    ['zero', '0'],
    ['negative', '-5'],
    ['words', 'ten'],
    ['trailing junk', '12abc'],
    ['infinite', '1e999'],
    ['below one paisa', '0.004'],
  ])('%s: %j is refused in the words given', (_name, text) => {
    expect(readPositiveAmount(text, 'Enter a valid repayment amount.')).toEqual({
      ok: false,
      reason: 'Enter a valid repayment amount.',
    });
  });

  it('refuses an amount beyond exact paise as too large', () => {
    expect(readPositiveAmount('1e14', 'Enter a valid amount.')).toEqual({
      ok: false,
      reason: 'That amount is too large',
    });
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
    // The form refuses an amount not above 0, so the preview does not add it to what is owed.
    ['a negative amount counts as 0', '-5', 50_000],
    ['a negative amount near the largest paise counts as 0', '-90000000000000', 50_000],
    ['zero counts as 0', '0', 50_000],
  ])('%s', (_name, typed, expected) => {
    expect(outstandingAfter(50_000, typed)).toBe(expected);
  });
});
