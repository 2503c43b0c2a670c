import { describe, expect, it } from 'vitest';
import { splitTags, tagKey } from './tags';

describe('splitTags', () => {
  it.each<[string | null, string[]]>([
    [null, []],
    ['', []],
    [' ; ;', []],
    ['goa', ['goa']],
    ['goa; trip ;family', ['goa', 'trip', 'family']],
    ['Goa;goa; GOA', ['Goa']],
    ['tax 80C;  medical  ', ['tax 80C', 'medical']],
  ])('%j → %j', (text, tags) => {
    expect(splitTags(text)).toEqual(tags);
  });

  it('keys spellings of one tag alike', () => {
    expect(tagKey(' Trip ')).toBe(tagKey('trip'));
    expect(tagKey('trip')).not.toBe(tagKey('trips'));
  });
});
