import { describe, expect, it } from 'vitest';
import { TAG_SUGGESTION_LIMIT, tagSuggestions } from './tagSuggestions';

const BOOK = ['food', 'Fuel', 'weekly', 'rent', 'fun money'];

describe('tagSuggestions', () => {
  it.each([
    ['nothing typed offers every tag', '', ['food', 'Fuel', 'weekly', 'rent', 'fun money']],
    ['a start, case ignored', 'F', ['food', 'Fuel', 'fun money']],
    ['the tag after the last separator', 'rent; fu', ['rent; Fuel', 'rent; fun money']],
    [
      'tags already in the field are not offered again',
      'food; weekly;',
      ['food; weekly; Fuel', 'food; weekly; rent', 'food; weekly; fun money'],
    ],
    ['a tag typed out in full needs no suggestion', 'rent; weekly', []],
    ['no tag starts so', 'zz', []],
  ])('%s', (_name, typed, offered) => {
    expect(tagSuggestions(typed, BOOK)).toEqual(offered);
  });

  it('offers at most the limit', () => {
    const many = Array.from({ length: 40 }, (_, i) => `t${i}`);
    expect(tagSuggestions('t', many)).toHaveLength(TAG_SUGGESTION_LIMIT);
  });
});
