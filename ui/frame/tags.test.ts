import { describe, expect, it } from 'vitest';
import { keyedTags, splitTags, tagKey } from './tags';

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

describe('keyedTags', () => {
  it.each<[string | null, string | null | undefined, Array<[string, string]>]>([
    // The back end's keys decide what is one tag; the first spelling stays.
    [
      'Café; cafe ;x',
      'cafe;cafe;x',
      [
        ['Café', 'cafe'],
        ['x', 'x'],
      ],
    ],
    // A part the back end keys as nothing is no tag.
    ['\u0301; rent', ';rent', [['rent', 'rent']]],
    // Keys that do not line up with the parts: the page's own key stands in.
    ['Goa; goa', 'goa', [['Goa', 'goa']]],
    ['Goa', undefined, [['Goa', 'goa']]],
    [null, null, []],
  ])('%j keyed %j', (text, keys, tags) => {
    expect(keyedTags(text, keys).map((t) => [t.tag, t.key])).toEqual(tags);
  });
});
