import { describe, expect, it } from 'vitest';
import { emptyMapping, SKIP } from '../csvMapping';
import { decodeMapping, decodeRules, encodeMapping, mappingKey } from './savedMapping';

const headers = ['Date', 'Narration', 'Debit', 'Credit', 'Balance'];

describe('saved mappings', () => {
  it('keys by the header row, ignoring case and blanks around cells', () => {
    expect(mappingKey(headers)).toBe(mappingKey([' date', 'NARRATION ', 'Debit', 'Credit', 'Balance']));
    expect(mappingKey(headers)).not.toBe(mappingKey(['Date', 'Narration', 'Debit', 'Credit']));
  });

  it('reads back what it wrote', () => {
    const saved = {
      name: 'Savings',
      mapping: { ...emptyMapping(), date: 'Date', notes: 'Narration', debit: 'Debit', credit: 'Credit' },
      dateOrder: 'mdy' as const,
      defaultAccountId: 'acc_1',
      defaultType: 'income' as const,
    };
    expect(decodeMapping(encodeMapping(saved), headers)).toEqual(saved);
  });

  it.each<[string, string]>([
    ['not JSON', '{'],
    ['no name', '{"mapping":{}}'],
    ['no mapping', '{"name":"x"}'],
    ['an array', '[]'],
  ])('refuses %s', (_name, text) => {
    expect(decodeMapping(text, headers)).toBeNull();
  });

  it('skips headers the file lacks and falls back on unknown orders and types', () => {
    const text = JSON.stringify({
      name: 'x'.repeat(200),
      mapping: { date: 'Txn Date', notes: 'Narration', amount: 7 },
      dateOrder: 'ymd',
      defaultType: 'gift',
      defaultAccountId: 5,
    });
    expect(decodeMapping(text, headers)).toEqual({
      name: 'x'.repeat(80),
      mapping: { ...emptyMapping(), date: SKIP, notes: 'Narration' },
      dateOrder: 'dmy',
      defaultAccountId: '',
      defaultType: 'expense',
    });
  });

  it('keeps only well-formed rules', () => {
    expect(
      decodeRules(
        '[{"pattern":" SWIGGY ","categoryId":"cat_f"},{"pattern":"","categoryId":"c"},{"pattern":1},null]',
      ),
    ).toEqual([{ pattern: 'SWIGGY', categoryId: 'cat_f' }]);
    expect(decodeRules(null)).toEqual([]);
    expect(decodeRules('nope')).toEqual([]);
  });
});
