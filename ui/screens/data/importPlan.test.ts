import { describe, expect, it } from 'vitest';
import type { PreviewRow } from './bankStatement/plan';
import type { CsvTransaction } from './csvMapping';
import {
  canImport,
  learnedInUse,
  previewCounts,
  settleDateOrder,
  skippedText,
  tableRows,
  type ReadyState,
} from './importPlan';

const txn = (over: Partial<CsvTransaction> = {}): CsvTransaction => ({
  date: '2026-04-01',
  amountMinor: 100,
  type: 'expense',
  accountId: 'acc_a',
  categoryId: null,
  notes: 'TEA',
  ...over,
});

describe('skippedText', () => {
  it.each([
    [0, 0, 0, ''],
    [1, 0, 0, '1 line above the table'],
    [2, 1, 0, '2 lines above the table, 1 line below it'],
    [0, 3, 1, '3 lines below it, 1 balance line'],
    [0, 0, 2, '2 balance lines'],
  ])('%i above, %i below, %i balances: %j', (above, below, balances, text) => {
    expect(skippedText(above, below, balances)).toBe(text);
  });
});

describe('tableRows', () => {
  const line = (n: number, date: string, amount: string) => ({
    line: n,
    record: { Date: date, Amount: amount },
  });
  const rows = [
    line(3, 'Opening balance', ''),
    line(4, '01/04/2026', '100'),
    { line: 5, record: { Date: '02/04/2026', Amount: '', Narration: 'Opening balance' } },
    line(6, '03/04/2026', '50'),
    line(7, 'Closing balance', '150'),
  ];

  it('drops undated lines at either end and balance lines between', () => {
    const read = tableRows(rows, 'Date', ['Amount']);
    expect(read.rows.map((r) => r.line)).toEqual([4, 6]);
    expect([read.above, read.below, read.balances]).toEqual([1, 1, 1]);
  });

  it('keeps every line while no date column is mapped', () => {
    expect(tableRows(rows, null, []).rows).toHaveLength(5);
  });
});

describe('settleDateOrder', () => {
  it.each([
    ['the file decides', 'mdy', null, { needsOrder: false, dateOrder: 'mdy' }],
    ['an answer does not override the file', 'dmy', 'mdy', { needsOrder: false, dateOrder: 'dmy' }],
    ['an open file waits, day-first meanwhile', 'ask', null, { needsOrder: true, dateOrder: 'dmy' }],
    ['an open file takes the answer', 'ask', 'mdy', { needsOrder: false, dateOrder: 'mdy' }],
  ] as const)('%s', (_name, detected, answered, settled) => {
    expect(settleDateOrder(detected, answered)).toEqual(settled);
  });
});

describe('previewCounts and learnedInUse', () => {
  const tea = txn({ rule: 'tea' });
  const rent = txn({ rule: 'rent', notes: 'RENT' });
  const plain = txn({ notes: 'x' });
  const preview: PreviewRow[] = [
    { line: 2, row: tea, match: null, skip: false },
    {
      line: 3,
      row: rent,
      match: { id: 't1', date: '2026-04-01', signedMinor: -100, notes: 'RENT' },
      skip: true,
    },
    { line: 4, row: plain, match: null, skip: false },
  ];

  it('writes the rows not left out and counts the likely repeats', () => {
    expect(previewCounts(preview)).toEqual({ toWrite: [tea, plain], repeats: 1 });
  });

  it('shows the learned rules the written rows take, unless the user has one for the same words', () => {
    const learned = [
      { pattern: 'tea', categoryId: 'c1' },
      { pattern: 'rent', categoryId: 'c2' },
      { pattern: 'fuel', categoryId: 'c3' },
    ];
    expect(learnedInUse([tea, rent, plain], learned, [])).toEqual(learned.slice(0, 2));
    expect(learnedInUse([tea, plain], learned, [{ pattern: 'tea', categoryId: 'c9' }])).toEqual([]);
  });
});

describe('canImport', () => {
  const ready: ReadyState = {
    busy: false,
    haveTable: true,
    toWrite: 3,
    amountAndDateMapped: true,
    needsOrder: false,
    checking: false,
    existingError: '',
  };
  it('starts when everything is in place', () => {
    expect(canImport(ready)).toBe(true);
  });
  it.each([
    ['while a run is going', { busy: true }],
    ['without a file', { haveTable: false }],
    ['with nothing to write', { toWrite: 0 }],
    ['without the date and amount columns', { amountAndDateMapped: false }],
    ['before the date order is answered', { needsOrder: true }],
    ['while the book is being checked', { checking: true }],
    ['when the check failed', { existingError: 'database is locked' }],
  ])('not %s', (_name, change) => {
    expect(canImport({ ...ready, ...change })).toBe(false);
  });
});
