import { describe, expect, it } from 'vitest';
import {
  csvFileName,
  inrText,
  parseCsv,
  parseCsvRows,
  tableToCsv,
  TRANSACTION_CSV_COLUMNS,
  transactionsExport,
  transactionsToCsv,
  type CsvTransactionRow,
} from './format';

const HEADER = TRANSACTION_CSV_COLUMNS.join(',');

const row = (over: Partial<CsvTransactionRow> = {}): CsvTransactionRow => ({
  id: 'txn_1',
  date: '2026-04-28',
  type: 'expense',
  amountMinor: 284500,
  currencyCode: 'INR',
  accountId: 'acc_1',
  categoryId: 'cat_1',
  transferAccountId: null,
  loanId: null,
  investmentId: null,
  recurrenceId: null,
  notes: null,
  tags: null,
  ...over,
});

const accounts = [{ id: 'acc_1', name: 'Savings', kind: 'bank' }];
const categories = [{ id: 'cat_1', name: 'Food', kind: 'expense' }];

/** The fields of the only data line, split on commas (test rows use no quoted commas here). */
const fieldsOf = (text: string) => (text.split('\r\n')[1] ?? '').split(',');

describe('transactionsToCsv', () => {
  it('writes only the header, without a line end, for no rows', () => {
    expect(transactionsToCsv([])).toBe(HEADER);
  });

  it('writes the eighteen values in column order with looked-up names', () => {
    const text = transactionsToCsv(
      [row({ transferAccountId: null, loanId: 'loan_1', recurrenceId: 'rec_1', tags: 'food' })],
      accounts,
      categories,
    );
    expect(text).toBe(
      `${HEADER}\r\ntxn_1,2026-04-28,expense,284500,2845.00,INR,acc_1,Savings,bank,cat_1,Food,expense,,loan_1,,rec_1,,food`,
    );
  });

  it.each([
    [5, '5', '0.05'],
    [284500, '284500', '2845.00'],
    [100, '100', '1.00'],
    [9007199254740991, '9007199254740991', '90071992547409.91'],
  ])('writes %d paise as %s and %s', (amount, p, inr) => {
    const fields = fieldsOf(transactionsToCsv([row({ amountMinor: amount })]));
    expect(fields[3]).toBe(p);
    expect(fields[4]).toBe(inr);
  });

  it('leaves positions 10 to 12 empty without a category, and names empty for an unknown one', () => {
    expect(
      fieldsOf(transactionsToCsv([row({ categoryId: null })], accounts, categories)).slice(9, 12),
    ).toEqual(['', '', '']);
    expect(
      fieldsOf(transactionsToCsv([row({ categoryId: 'cat_gone' })], accounts, categories)).slice(9, 12),
    ).toEqual(['cat_gone', '', '']);
    expect(
      fieldsOf(transactionsToCsv([row({ accountId: 'acc_gone' })], accounts, categories)).slice(6, 9),
    ).toEqual(['acc_gone', '', '']);
  });

  it.each([
    ['a, b', '"a, b"'],
    ['say "hi"', '"say ""hi"""'],
    ['line\nbreak', '"line\nbreak"'],
    ['cr\rhere', '"cr\rhere"'],
    [' leading space', ' leading space'],
  ])('encodes the note %j as %j', (notes, encoded) => {
    expect(transactionsToCsv([row({ notes })]).endsWith(`,${encoded},`)).toBe(true);
  });

  it('reads back through parseCsv unchanged', () => {
    const notes = 'Dinner, "team" treat\r\nsecond line';
    const [record] = parseCsv(transactionsToCsv([row({ notes })], accounts, categories));
    expect(record?.notes).toBe(notes);
    expect(record?.amount_paise).toBe('284500');
    expect(record?.category_name).toBe('Food');
  });
});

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

describe('transactionsExport', () => {
  it('offers the book-named file holding the text of the rows', () => {
    const at = new Date(2026, 3, 28, 9, 5);
    const file = transactionsExport([row()], accounts, categories, 'Personal', at);
    expect(file.fileName).toBe('personal-transactions-20260428-0905.csv');
    expect(file.text.split('\r\n')[0]).toBe(HEADER);
    expect(fieldsOf(file.text).slice(7, 11)).toEqual(['Savings', 'bank', 'cat_1', 'Food']);
    expect(transactionsExport([], [], [], undefined, at).fileName).toBe(
      'varnel-transactions-20260428-0905.csv',
    );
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
