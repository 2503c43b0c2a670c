import { describe, expect, it } from 'vitest';
import { csvFileName, inrText, parseCsv, parseCsvRows, tableToCsv } from './format';

describe('parseCsv', () => {
  it.each<[string, string, Record<string, string>[]]>([
    ['an empty text', '', []],
    ['a header-only file', 'a,b\r\n', []],
    ['a final CR LF', 'a,b\r\n1,2\r\n', [{ a: '1', b: '2' }]],
    [
      'a blank line in the middle',
      'a,b\n1,2\n\n3,4',
      [
        { a: '1', b: '2' },
        { a: '', b: '' },
        { a: '3', b: '4' },
      ],
    ],
    ['a short line', 'a,b,c\n1', [{ a: '1', b: '', c: '' }]],
    ['a long line', 'a\n1,2,3', [{ a: '1' }]],
    ['a quote opening mid-field', 'x\na"b,c"d', [{ x: 'ab,cd' }]],
    ['a doubled quote', 'x\n"say ""hi"""', [{ x: 'say "hi"' }]],
    ['a quoted line break', 'x,y\n"1\r\n2",3', [{ x: '1\r\n2', y: '3' }]],
    ['mixed line ends', 'x\r1\n2\r\n3', [{ x: '1' }, { x: '2' }, { x: '3' }]],
    ['a repeated header', 'x,x\n1,2', [{ x: '2' }]],
    ['an unclosed quote', 'x\n"abc', [{ x: 'abc' }]],
    ['a last line without line end', 'x\n1', [{ x: '1' }]],
    ['a last empty field', 'x,y\n1,', [{ x: '1', y: '' }]],
  ])('reads %s', (_name, text, records) => {
    expect(parseCsv(text)).toEqual(records);
  });

  it('keeps a header named __proto__ as an ordinary member', () => {
    const [record] = parseCsv('__proto__,b\n1,2');
    expect(Object.keys(record ?? {})).toEqual(['__proto__', 'b']);
    expect(record?.['__proto__']).toBe('1');
  });
});

describe('parseCsvRows', () => {
  it('keeps every line as a row of fields, blank lines and ragged rows included', () => {
    expect(parseCsvRows('Bank,"A, B"\r\n\r\nDate,Amount\n01/04/2026,"1,250.00",extra')).toEqual([
      ['Bank', 'A, B'],
      [''],
      ['Date', 'Amount'],
      ['01/04/2026', '1,250.00', 'extra'],
    ]);
  });
});

describe('csvFileName', () => {
  const at = new Date(2026, 3, 28, 9, 5);
  it.each([
    ['Personal', 'personal-transactions-20260428-0905.csv'],
    ['Café', 'caf-transactions-20260428-0905.csv'],
    ['  My  Business! 2026 ', 'my-business-2026-transactions-20260428-0905.csv'],
    ['★★★', 'varnel-transactions-20260428-0905.csv'],
    [undefined, 'varnel-transactions-20260428-0905.csv'],
    ['', 'varnel-transactions-20260428-0905.csv'],
  ])('names %j %s', (name, expected) => {
    expect(csvFileName(name, at)).toBe(expected);
  });
});

describe('tableToCsv', () => {
  it('writes the header and rows, quoting only fields that need it, and reads back the same', () => {
    const text = tableToCsv(
      ['category', 'amount_inr', 'count'],
      [
        ['Food, "out"', inrText(-123450), 2],
        ['Uncategorised', inrText(5), null],
      ],
    );
    expect(text).toBe('category,amount_inr,count\r\n"Food, ""out""",-1234.50,2\r\nUncategorised,0.05,');
    expect(parseCsvRows(text)).toEqual([
      ['category', 'amount_inr', 'count'],
      ['Food, "out"', '-1234.50', '2'],
      ['Uncategorised', '0.05', ''],
    ]);
  });
});
