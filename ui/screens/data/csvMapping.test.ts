import { describe, expect, it } from 'vitest';
import { TRANSACTION_CSV_COLUMNS } from '../../frame/csv';
import {
  autoMap,
  csvRowToTransaction,
  defaultAccountChoices,
  emptyMapping,
  invalidLines,
  lookupIndex,
  SKIP,
  validateRecords,
  type ColumnMapping,
  type ImportContext,
} from './csvMapping';
import { ruleBook } from './bankStatement/categoryRules';

const accounts = [
  { id: 'acc_Bank', name: '  HDFC Savings ', kind: 'bank', archived: 0 },
  { id: 'acc_cash', name: 'Cash', kind: 'cash', archived: 1 },
];
const categories = [{ id: 'cat_Food', name: 'Food' }];

const context = (over: Partial<ImportContext> & { map?: Partial<ColumnMapping> } = {}): ImportContext => ({
  mapping: { ...emptyMapping(), date: 'Date', amount: 'Amount', ...over.map },
  accounts: lookupIndex(accounts),
  categories: lookupIndex(categories),
  defaultAccountId: 'acc_Bank',
  defaultType: 'expense',
  ...over,
});

describe('autoMap', () => {
  it('maps a Varnel export: amount from amount_paise, account and category by id', () => {
    expect(autoMap(TRANSACTION_CSV_COLUMNS)).toEqual({
      debit: SKIP,
      credit: SKIP,
      id: 'id',
      date: 'date',
      type: 'type',
      amount: 'amount_paise',
      account: 'account_id',
      category: 'category_id',
      notes: 'notes',
    });
  });

  it('normalises case and blanks, first header wins, unknown headers stay unmapped', () => {
    expect(autoMap([' Date ', 'AMOUNT_INR', 'amount_paise', 'Description', 'Notes', 'notes'])).toEqual({
      ...emptyMapping(),
      date: ' Date ',
      amount: 'AMOUNT_INR',
      notes: 'Notes',
    });
  });
});

describe('autoMap of bank statements', () => {
  it.each<[string, string[], Partial<ColumnMapping>]>([
    [
      'Date, Narration, split Withdrawal / Deposit, Balance ignored',
      [
        'Txn Date',
        'Value Date',
        'Narration',
        'Chq./Ref.No.',
        'Withdrawal Amt.',
        'Deposit Amt.',
        'Closing Balance',
      ],
      { date: 'Txn Date', notes: 'Narration', debit: 'Withdrawal Amt.', credit: 'Deposit Amt.' },
    ],
    [
      'Amount with a Dr / Cr column',
      ['Transaction Date', 'Particulars', 'Amount (INR)', 'Dr / Cr', 'Balance (INR)'],
      { date: 'Transaction Date', notes: 'Particulars', amount: 'Amount (INR)', type: 'Dr / Cr' },
    ],
    [
      'Date, Description, Amount',
      ['Date', 'Description', 'Amount'],
      { date: 'Date', notes: 'Description', amount: 'Amount' },
    ],
    [
      'abbreviated headers',
      ['Tran Dt', 'Remarks', 'Withdrawal (Dr)', 'Deposit (Cr)', 'Avl Balance'],
      { date: 'Tran Dt', notes: 'Remarks', debit: 'Withdrawal (Dr)', credit: 'Deposit (Cr)' },
    ],
    [
      'Debit and Credit beside an Amount: the pair wins',
      ['Date', 'Details', 'Amount', 'Debit', 'Credit'],
      { date: 'Date', notes: 'Details', debit: 'Debit', credit: 'Credit' },
    ],
  ])('maps %s', (_name, headers, expected) => {
    expect(autoMap(headers)).toEqual({ ...emptyMapping(), ...expected });
  });

  it('leaves a Balance column unmapped', () => {
    expect(Object.values(autoMap(['Date', 'Amount', 'Balance']))).not.toContain('Balance');
  });
});

describe('lookupIndex', () => {
  it('finds an entry by id, lower-cased id and trimmed lower-cased name; later entries win', () => {
    const index = lookupIndex([
      { id: 'acc_A', name: 'Wallet' },
      { id: 'acc_B', name: ' wallet ' },
    ]);
    expect(index.get('acc_A')).toBe('acc_A');
    expect(index.get('acc_a')).toBe('acc_A');
    expect(index.get('wallet')).toBe('acc_B');
  });
});

describe('csvRowToTransaction', () => {
  it.each<[string, Record<string, string>, Partial<ColumnMapping>, string]>([
    [
      'a date in no known form',
      { Date: ' 28th April', Amount: '5' },
      {},
      'bad date " 28th April"; expected YYYY-MM-DD',
    ],
    [
      'an unmapped date',
      { Date: '2026-04-28', Amount: '5' },
      { date: SKIP },
      'bad date ""; expected YYYY-MM-DD',
    ],
    ['an empty amount', { Date: '2026-04-28', Amount: '  ' }, {}, 'amount missing'],
    [
      'a fraction under a paise header',
      { Date: '2026-04-28', amount_paise: '12.50' },
      { amount: 'amount_paise' },
      'paise must be integer; got "12.50"',
    ],
    [
      'commas under a minor header',
      { Date: '2026-04-28', Minor: '1,250' },
      { amount: 'Minor' },
      'paise must be integer; got "1,250"',
    ],
    [
      'an unsafe paise count',
      { Date: '2026-04-28', p: '9007199254740993' },
      { amount: 'p' },
      'That amount is too large',
    ],
    [
      'rupees beyond exact paise',
      { Date: '2026-04-28', Amount: '99999999999999999' },
      {},
      'That amount is too large',
    ],
    ['text for rupees', { Date: '2026-04-28', Amount: ' 12abc ' }, {}, 'bad amount "12abc"'],
    ['a zero amount', { Date: '2026-04-28', Amount: '0.001' }, {}, 'amount is zero'],
  ])('refuses %s', (_name, record, map, reason) => {
    const result = csvRowToTransaction(record, context({ map }));
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.reason.startsWith(reason)).toBe(true);
  });

  it('reports the first failure only', () => {
    expect(csvRowToTransaction({ Date: 'x', Amount: '' }, context())).toEqual({
      ok: false,
      reason: 'bad date "x"; expected YYYY-MM-DD',
    });
  });

  it.each<[string, string, Partial<ColumnMapping>, number]>([
    ['rupees with grouping and sign', '₹ 1,23,456.78', {}, 12345678],
    ['12.50 under amount_inr', '12.50', { amount: 'amount_inr' }, 1250],
    ['whole paise', '-1250', { amount: 'amount_paise' }, 1250],
    ['paise with an exponent', '1e3', { amount: 'amount_paise' }, 1000],
  ])('reads %s', (_name, text, map, minor) => {
    const header = map.amount ?? 'Amount';
    const result = csvRowToTransaction({ Date: '2026-04-28', [header]: text }, context({ map }));
    expect(result).toMatchObject({ ok: true, value: { amountMinor: minor } });
  });

  it('refuses a day that does not exist', () => {
    expect(csvRowToTransaction({ Date: ' 2024-13-45 ', Amount: '1' }, context())).toEqual({
      ok: false,
      reason: 'bad date " 2024-13-45 "; no such day',
    });
  });

  it.each<[string, Record<string, string>, Partial<ColumnMapping>, string]>([
    ['no type column, positive amount: the default', { Amount: '10' }, {}, 'income'],
    ['no type column, negative amount: expense', { Amount: '-10' }, {}, 'expense'],
    ['no type column, negative paise: expense', { P: '-10' }, { amount: 'P' }, 'expense'],
    ['a type word', { Amount: '-10', T: ' Credit ' }, { type: 'T' }, 'income'],
    ['withdrawal', { Amount: '10', T: 'WITHDRAWAL' }, { type: 'T' }, 'expense'],
    ['a stored type', { Amount: '10', T: 'investment_out' }, { type: 'T' }, 'investment_out'],
    [
      'an unknown word keeps the default, even for a negative amount',
      { Amount: '-10', T: 'refund' },
      { type: 'T' },
      'income',
    ],
  ])('types %s', (_name, record, map, type) => {
    const result = csvRowToTransaction(
      { Date: '2026-04-28', ...record },
      context({ map, defaultType: 'income' }),
    );
    expect(result).toMatchObject({ ok: true, value: { type } });
  });

  it.each<[string, string, string]>([
    ['an id in another case', 'ACC_BANK', 'acc_Bank'],
    ['a name with blanks and case', ' hdfc savings', 'acc_Bank'],
    ['an archived account by name', 'cash', 'acc_cash'],
    ['no match: the default', 'Unknown', 'acc_default'],
    ['empty: the default', '', 'acc_default'],
  ])('finds the account from %s', (_name, value, accountId) => {
    const result = csvRowToTransaction(
      { Date: '2026-04-28', Amount: '1', A: value },
      context({ map: { account: 'A' }, defaultAccountId: 'acc_default' }),
    );
    expect(result).toMatchObject({ ok: true, value: { accountId } });
  });

  it('needs an account from the file or the default', () => {
    expect(
      csvRowToTransaction(
        { Date: '2026-04-28', Amount: '1', A: 'nobody' },
        context({ map: { account: 'A' }, defaultAccountId: '' }),
      ),
    ).toEqual({ ok: false, reason: 'no account; pick a default or map an Account column' });
  });

  it('takes category, notes and id trimmed, and leaves empty ones out', () => {
    const map = { category: 'C', notes: 'N', id: 'I' };
    expect(
      csvRowToTransaction(
        { Date: '2026-04-28', Amount: '1', C: ' FOOD ', N: ' lunch ', I: ' txn_1 ' },
        context({ map }),
      ),
    ).toEqual({
      ok: true,
      value: {
        id: 'txn_1',
        date: '2026-04-28',
        amountMinor: 100,
        type: 'expense',
        accountId: 'acc_Bank',
        categoryId: 'cat_Food',
        notes: 'lunch',
      },
    });
    const bare = csvRowToTransaction(
      { Date: '2026-04-28', Amount: '1', C: 'rent', N: ' ', I: '' },
      context({ map }),
    );
    expect(bare).toMatchObject({ ok: true, value: { categoryId: null, notes: null } });
    expect(bare.ok && 'id' in bare.value).toBe(false);
  });
});

describe('csvRowToTransaction on statements', () => {
  const split = { amount: SKIP, debit: 'Debit', credit: 'Credit', notes: 'Narration' };
  it.each<[string, Record<string, string>, Partial<ImportContext>, Partial<ColumnMapping>, object]>([
    ['DD/MM/YYYY day first', { Date: '05/04/2026', Amount: '10' }, {}, {}, { date: '2026-04-05' }],
    [
      'MM/DD/YYYY when asked',
      { Date: '05/04/2026', Amount: '10' },
      { dateOrder: 'mdy' },
      {},
      { date: '2026-05-04' },
    ],
    ['DD-Mon-YYYY', { Date: '05-Apr-2026', Amount: '10' }, {}, {}, { date: '2026-04-05' }],
    [
      'a trailing Dr',
      { Date: '2026-04-05', Amount: '1,234.00 Dr' },
      { defaultType: 'income' },
      {},
      { amountMinor: 123400, type: 'expense' },
    ],
    [
      'a trailing Cr',
      { Date: '2026-04-05', Amount: '1,234.00 Cr' },
      {},
      {},
      { amountMinor: 123400, type: 'income' },
    ],
    [
      'parentheses',
      { Date: '2026-04-05', Amount: '(1,234.00)' },
      { defaultType: 'income' },
      {},
      { type: 'expense' },
    ],
    [
      'an empty debit with a credit',
      { Date: '2026-04-05', Debit: '', Credit: '50,000.00', Narration: 'NEFT SALARY' },
      {},
      split,
      { amountMinor: 5000000, type: 'income', notes: 'NEFT SALARY' },
    ],
    [
      'a debit with an empty credit',
      { Date: '2026-04-05', Debit: '250.00', Credit: '', Narration: 'UPI' },
      { defaultType: 'income' },
      split,
      { amountMinor: 25000, type: 'expense' },
    ],
  ])('reads %s', (_name, record, over, map, value) => {
    expect(csvRowToTransaction(record, context({ ...over, map }))).toMatchObject({ ok: true, value });
  });

  it.each<[string, Record<string, string>, Partial<ColumnMapping>, string]>([
    [
      '29/02 in a year that is not leap',
      { Date: '29/02/2025', Amount: '1' },
      {},
      'bad date "29/02/2025"; no such day',
    ],
    [
      'a footer total',
      { Date: 'Total', Debit: '1,250.00', Credit: '' },
      split,
      'bad date "Total"; expected YYYY-MM-DD',
    ],
    [
      'both sides filled',
      { Date: '2026-04-05', Debit: '1', Credit: '2' },
      split,
      'both debit "1" and credit "2"',
    ],
    ['neither side filled', { Date: '2026-04-05', Debit: '', Credit: '' }, split, 'amount missing'],
  ])('refuses %s', (_name, record, map, reason) => {
    expect(csvRowToTransaction(record, context({ map }))).toEqual({ ok: false, reason });
  });

  it('takes the category from the file first, then from the rules', () => {
    const rules = ruleBook([{ pattern: 'SWIGGY', categoryId: 'cat_Food' }], []);
    const map = { notes: 'N', category: 'C' };
    expect(
      csvRowToTransaction(
        { Date: '2026-04-05', Amount: '1', N: 'UPI/1/SWIGGY', C: '' },
        context({ map, rules }),
      ),
    ).toMatchObject({ ok: true, value: { categoryId: 'cat_Food', rule: 'SWIGGY' } });
    const fromFile = csvRowToTransaction(
      { Date: '2026-04-05', Amount: '1', N: 'UPI/1/SWIGGY', C: 'cat_other' },
      context({ map, rules, categories: lookupIndex([...categories, { id: 'cat_other', name: 'Other' }]) }),
    );
    expect(fromFile).toMatchObject({ ok: true, value: { categoryId: 'cat_other' } });
    expect(fromFile.ok && 'rule' in fromFile.value).toBe(false);
  });
});

describe('validateRecords and invalidLines', () => {
  it('numbers lines from 2 and lists the first 50 invalid ones', () => {
    const records = Array.from({ length: 60 }, (_, i) => ({
      Date: '2026-04-28',
      Amount: i === 0 ? '5' : '',
    }));
    const { valid, invalid } = validateRecords(records, context());
    expect(valid).toHaveLength(1);
    expect(invalid[0]).toEqual({ line: 3, reason: 'amount missing' });
    const lines = invalidLines(invalid);
    expect(lines).toHaveLength(51);
    expect(lines[49]).toBe('line 52: amount missing');
    expect(lines[50]).toBe('… and 9 more');
    expect(invalidLines(invalid.slice(0, 50))).toHaveLength(50);
  });

  it('numbers lines as the caller says, for a table below header lines', () => {
    const { validLines, invalid } = validateRecords(
      [
        { Date: '2026-04-28', Amount: '5' },
        { Date: 'Page 2', Amount: '' },
      ],
      context(),
      (i) => i + 9,
    );
    expect(validLines).toEqual([9]);
    expect(invalid).toEqual([{ line: 10, reason: 'bad date "Page 2"; expected YYYY-MM-DD' }]);
  });
});

describe('defaultAccountChoices', () => {
  it('offers only accounts that are not archived, labelled by name and kind', () => {
    expect(defaultAccountChoices(accounts)).toEqual([{ id: 'acc_Bank', label: '  HDFC Savings  (bank)' }]);
  });
});
