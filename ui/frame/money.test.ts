import { describe, expect, it } from 'vitest';
import {
  amountField,
  amountTyping,
  digitsTyping,
  fmtINR,
  orThrow,
  paise,
  parseMoneyInput,
  readAmount,
  readMoneyInput,
  rupeesToPaise,
  rupeeTick,
  type AmountRules,
} from './money';

describe('typing filters', () => {
  it.each([
    [amountTyping, '₹ 1,23a,456.5x', '₹ 1,23,456.5'],
    [amountTyping, '-12e3', '123'],
    [amountTyping, '₹1,23,456.50 ', '₹1,23,456.50 '],
    [amountTyping, '-12a3e4', '1234'],
    [amountTyping, '5 000', '5 000'],
    [amountTyping, '₹ 1,2a3.4-5e6', '₹ 1,23.456'],
    [digitsTyping, '1a2.3 ', '123'],
    [digitsTyping, '1a-2.3', '123'],
  ])('%o keeps only what the field accepts: %j as %j', (filter, typed, kept) => {
    expect(filter(typed)).toBe(kept);
  });
});

describe('fmtINR', () => {
  it.each([
    [0, {}, '₹0'],
    [123456789, {}, '₹12,34,568'],
    [-450000, {}, '−₹4,500'],
    [250, {}, '₹3'], // ties away from zero
    [-250, {}, '−₹3'],
    [-1, {}, '−₹0'], // the sign is decided before rounding
    [99, { dec: 2 }, '₹0.99'],
    [48750000, { dec: 2 }, '₹4,87,500.00'],
    [12345678901, { dec: 2 }, '₹12,34,56,789.01'],
    [99999, {}, '₹1,000'], // rounding carries into a new group
    [4500, { compact: true }, '₹45'], // below one lakh the normal form is used
    [48750000, { compact: true }, '₹4.88 L'], // 4.875 is exact: the half rounds up
    [12345000, { compact: true }, '₹1.23 L'], // 1.2345 is held just below the half
    [1000000000, { compact: true }, '₹1.00 Cr'],
    [18420000000, { compact: true }, '₹18.42 Cr'],
    [-48750000, { compact: true }, '−₹4.88 L'],
  ])('%d with %o is %s', (amount, opts, text) => {
    expect(fmtINR(amount, opts)).toBe(text);
  });
});

describe('rupeeTick', () => {
  it.each([
    [25_000_000, '2.5 Cr'],
    [15_000_000, '1.5 Cr'],
    [10_000_000, '1.0 Cr'],
    [9_999_999, '100.0 L'],
    [9_990_000, '99.9 L'],
    [250_000, '2.5 L'],
    [100_000, '1.0 L'],
    [99_999, '100k'],
    [99_500, '100k'],
    [40_000, '40k'],
    [2_500, '3k'],
    [1_000, '1k'],
    [999, '999'],
    [500, '500'],
    [0, '0'],
    [0.5, '0.5'],
  ])('%d reads %s', (rupees, text) => {
    expect(rupeeTick(rupees)).toBe(text);
  });
});

describe('rupeesToPaise', () => {
  it.each([
    [2500.5, 250050],
    [0.125, 12], // half to even, down
    [0.135, 14], // half to even, up
    [-0.015, -2],
    [1.005, 100], // 1.005 × 100 is just below 100.5
    [19.99, 1999],
    [0, 0],
  ])('%d rupees is %d paise', (rupees, expected) => {
    expect(rupeesToPaise(rupees)).toBe(expected);
  });

  it.each([Infinity, -Infinity, NaN])('refuses %d', (x) => {
    expect(() => rupeesToPaise(x)).toThrow(`rupeesToPaise() needs a finite number; got ${x}`);
  });

  it('refuses an amount beyond the safe-integer range', () => {
    expect(() => rupeesToPaise(1e14)).toThrow(
      /^paise\(\) out of safe-integer range; got 10000000000000000\./,
    );
  });
});

describe('paise', () => {
  it('passes a safe integer through', () => {
    expect(paise(-9007199254740991)).toBe(-9007199254740991);
  });
  it('refuses a fraction', () => {
    expect(() => paise(12.5)).toThrow(new Error('paise() expects an integer; got 12.5'));
  });
  it('refuses 2^53', () => {
    expect(() => paise(2 ** 53)).toThrow(
      /^paise\(\) out of safe-integer range; got 9007199254740992\. .*2\^53 − 1/,
    );
  });
});

describe('amountField', () => {
  it.each([
    [284500, '2845.00'],
    [123456789, '1234567.89'],
    [-450000, '\u22124500.00'],
    [0, '0.00'],
  ])('%i paise prefills as %s', (minor, text) => {
    expect(amountField(minor)).toBe(text);
  });
});

describe('readAmount', () => {
  const any: AmountRules = { blank: 0, sign: 'any', refusal: 'no' };
  const notNegative: AmountRules = { blank: 0, sign: 'notNegative', refusal: 'no' };
  const positive: AmountRules = { blank: 'Enter one.', sign: 'positive', refusal: 'no' };
  const wholePaisa: AmountRules = { ...positive, wholePaisa: true };
  it.each([
    ['blank reads as the given amount', any, ' ₹ , ', { ok: true, value: 0 }],
    ['blank asks in the given words', positive, '', { ok: false, reason: 'Enter one.' }],
    ['any sign takes a negative', any, '-12.5', { ok: true, value: -1250 }],
    ['0 and up takes 0', notNegative, '0', { ok: true, value: 0 }],
    ['0 and up refuses a negative', notNegative, '-1', { ok: false, reason: 'no' }],
    ['positive refuses 0', positive, '0', { ok: false, reason: 'no' }],
    ['positive takes less than a paisa, as 0', positive, '0.004', { ok: true, value: 0 }],
    ['a whole paisa refuses less than one', wholePaisa, '0.004', { ok: false, reason: 'no' }],
    ['a whole paisa takes half a paisa rounded up to even', wholePaisa, '0.015', { ok: true, value: 2 }],
    ['words are refused', any, 'ten', { ok: false, reason: 'no' }],
    ['an infinite number is refused', any, '1e999', { ok: false, reason: 'no' }],
    // Beyond exact paise: a sentence for the form, not the developer's range text.
    ['beyond exact paise is too large', any, '1e14', { ok: false, reason: 'That amount is too large' }],
    ['so is a negative one', any, '-99999999999999999', { ok: false, reason: 'That amount is too large' }],
  ])('%s', (_name, rules, text, read) => {
    expect(readAmount(text, rules)).toEqual(read);
  });

  it('throws only at the form edge, with the reason as the message', () => {
    expect(readMoneyInput('abc')).toEqual({ ok: false, reason: 'Couldn\'t parse "abc"' });
    expect(() => orThrow(readMoneyInput('abc'))).toThrow(new Error('Couldn\'t parse "abc"'));
    expect(orThrow(readMoneyInput('₹1,000'))).toBe(100000);
  });
});

describe('parseMoneyInput', () => {
  it.each([
    ['₹2,845.50', 284550],
    ['  1 000 ', 100000],
    ['', 0],
    ['-12.5', -1250],
    ['1e3', 100000],
    ['.5', 50],
  ])('reads %j as %d paise', (text, expected) => {
    expect(parseMoneyInput(text)).toBe(expected);
  });

  it.each(['abc', '12abc', '1.2.3', '0x10', '--1', 'Infinity', '1e400'])('refuses %j', (text) => {
    expect(() => parseMoneyInput(text)).toThrow(new Error(`Couldn't parse "${text}"`));
  });
});

describe('parseMoneyInput with a label', () => {
  it.each([
    ['₹ 2,500.50', 250050],
    ['-1,000', -100000],
    ['', 0],
    ['   ', 0],
    ['0.125', 12],
  ])('%j is %i paise', (typed, paise) => {
    expect(parseMoneyInput(typed, 'opening balance')).toBe(paise);
  });

  it.each(['12abc', '−₹4,500', 'abc', '1.2.3'])('%j gives the parse message', (typed) => {
    expect(() => parseMoneyInput(typed, 'opening balance')).toThrow(
      `Couldn't parse opening balance "${typed}"`,
    );
  });
});
