import { describe, expect, it } from 'vitest';
import { parseCsvRows } from '../../../frame/csv';
import { detectTable, dropBalanceLines, findHeaderRow, headerKey, trimUndated } from './detectTable';

const STATEMENT = [
  'Statement of account',
  'Account number,XXXX1234',
  '',
  'Opening balance,"12,000.00"',
  'Date,Narration,Withdrawal Amt.,Deposit Amt.,Closing Balance',
  'Total,,,,',
  '01/04/2026,UPI/SWIGGY,250.00,,"11,750.00"',
  ',,,,',
  '02/04/2026,NEFT SALARY,,"50,000.00","61,750.00"',
  'Page 1,,,,',
  '03/04/2026,ATM,"1,000.00",,"60,750.00"',
  'Totals,,"1,250.00","50,000.00",',
  'Closing balance,,,,"60,750.00"',
  '',
].join('\r\n');

describe('detectTable', () => {
  it('finds the header below the account lines and keeps every non-blank row with its line', () => {
    const table = detectTable(parseCsvRows(STATEMENT));
    expect(table?.headerLine).toBe(5);
    expect(table?.headers).toEqual([
      'Date',
      'Narration',
      'Withdrawal Amt.',
      'Deposit Amt.',
      'Closing Balance',
    ]);
    expect(table?.rows.map((r) => r.line)).toEqual([6, 7, 9, 10, 11, 12, 13]);
    expect(table?.rows[1]?.record).toMatchObject({ Date: '01/04/2026', 'Withdrawal Amt.': '250.00' });
  });

  it('drops undated rows above the first and below the last dated row, keeps the ones between', () => {
    const table = detectTable(parseCsvRows(STATEMENT));
    const trimmed = trimUndated(table?.rows ?? [], 'Date');
    expect(trimmed.rows.map((r) => r.line)).toEqual([7, 9, 10, 11]);
    expect([trimmed.above, trimmed.below]).toEqual([1, 2]);
  });

  it('keeps a last row whose day does not exist, so it is listed invalid rather than skipped', () => {
    const rows =
      detectTable(parseCsvRows('Date,Amount\n2026-05-01,1\n2026-13-45,2\n31/02/2026,3\nTotal,6'))?.rows ?? [];
    const trimmed = trimUndated(rows, 'Date');
    expect(trimmed.rows.map((r) => r.record['Date'])).toEqual(['2026-05-01', '2026-13-45', '31/02/2026']);
    expect(trimmed.below).toBe(1);
  });

  it('keeps every row when no date column is mapped or none reads as a day', () => {
    const rows = detectTable(parseCsvRows('date,amount\nx,1\ny,2'))?.rows ?? [];
    expect(trimUndated(rows, null).rows).toHaveLength(2);
    expect(trimUndated(rows, 'date').rows).toHaveLength(2);
  });

  it.each<[string, string[][], number]>([
    [
      'a Varnel export header on line 1',
      [
        ['id', 'date', 'amount_paise'],
        ['t', '2026-01-01', '5'],
      ],
      0,
    ],
    ['no recognisable header: the first non-blank row', [[''], ['a', 'b'], ['1', '2']], 1],
    ['a Txn Date / Debit header after a title', [['My bank'], ['Txn Date', 'Debit', 'Credit']], 1],
  ])('takes %s', (_name, rows, index) => {
    expect(findHeaderRow(rows)).toBe(index);
  });

  it('has no table in a blank file', () => {
    expect(detectTable(parseCsvRows('\r\n,,\r\n'))).toBeNull();
    expect(detectTable([])).toBeNull();
  });

  it('keeps a header such as __proto__ an ordinary member', () => {
    const table = detectTable([
      ['date', 'amount', '__proto__'],
      ['2026-01-01', '1', 'x'],
    ]);
    expect(Object.keys(table?.rows[0]?.record ?? {})).toEqual(['date', 'amount', '__proto__']);
  });

  it('keys a header by its letters and digits', () => {
    expect(headerKey(' Withdrawal Amt. (INR) ')).toBe('withdrawalamtinr');
  });
});

describe('dropBalanceLines', () => {
  const rows =
    detectTable(
      parseCsvRows(
        [
          'Date,Particulars,Amount,Balance',
          '02-Mar-2026,Opening Balance,,"45,000.00 Cr"',
          '03-Mar-2026,CASH DEPOSIT,"20,000.00 Cr","65,000.00 Cr"',
          '04-Mar-2026,REFUND OF OPENING BALANCE FEE,10.00 Cr,"65,010.00 Cr"',
          '31-Mar-2026,Balance c/f,,"65,010.00 Cr"',
        ].join('\n'),
      ),
    )?.rows ?? [];

  it('drops dated rows that only state a balance, keeps movements that mention one', () => {
    const kept = dropBalanceLines(rows, ['Amount']);
    expect(kept.rows.map((r) => r.line)).toEqual([3, 4]);
    expect(kept.dropped).toBe(2);
  });

  it('keeps everything when no amount column is mapped', () => {
    expect(dropBalanceLines(rows, []).rows).toHaveLength(4);
  });
});
