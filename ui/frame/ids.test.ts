import { describe, expect, it } from 'vitest';
import { ID_ALPHABET, newId } from './ids';

const BODY = new RegExp(`^[${ID_ALPHABET}]{26}$`);

describe('newId', () => {
  it('writes time 0 as ten zeros', () => {
    expect(newId(0).slice(0, 10)).toBe('0000000000');
  });

  it('writes the time as ten Base32 digits, most significant first', () => {
    // 1 777 000 000 000 ms = 1·32^8 + 19·32^7 + 22·32^6 + 24·32^5 + 10·32^4 + 20·32^3 + 24·32^2 + 0·32 + 0
    const t = 1777000000000;
    let expected = '';
    let rest = t;
    for (let i = 0; i < 10; i++) {
      expected = ID_ALPHABET[rest % 32] + expected;
      rest = Math.floor(rest / 32);
    }
    expect(newId(t).slice(0, 10)).toBe(expected);
    expect(newId(31).slice(0, 10)).toBe('000000000Z');
    expect(newId(32).slice(0, 10)).toBe('0000000010');
  });

  it('uses only the Crockford alphabet', () => {
    for (let i = 0; i < 50; i++) expect(newId()).toMatch(BODY);
  });

  it('shares the time part within one millisecond and differs in the random part', () => {
    const a = newId(1777000000000);
    const b = newId(1777000000000);
    expect(a.slice(0, 10)).toBe(b.slice(0, 10));
    expect(a.slice(10)).not.toBe(b.slice(10));
  });

  it('sorts as text in creation order across milliseconds', () => {
    const times = [1, 31, 32, 1023, 1024, 1777000000000, 1777000000001];
    const ids = times.map((t) => newId(t));
    expect([...ids].sort()).toEqual(ids);
  });
});
