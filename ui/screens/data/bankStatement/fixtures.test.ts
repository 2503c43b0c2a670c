// The five invented statements the browser tests import, read the way the wizard reads them: each
// shape must come through whole, with its header and footer lines left out.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { parseCsvRows } from '../../../frame/csv';
import { autoMap, lookupIndex, SKIP, validateRecords } from '../csvMapping';
import { detectTable, dropBalanceLines, trimUndated } from './detectTable';
import { detectDateOrder, type DateOrder } from './parseDate';

const FIXTURES = join(__dirname, '..', '..', '..', '..', 'e2e', 'fixtures');

function read(name: string, answer: DateOrder = 'dmy') {
  const table = detectTable(parseCsvRows(readFileSync(join(FIXTURES, name), 'utf8')));
  if (!table) throw new Error(`${name}: no table`);
  const mapping = autoMap(table.headers);
  const dated = trimUndated(table.rows, mapping.date);
  const amounts = [mapping.amount, mapping.debit, mapping.credit].filter((h) => h !== SKIP);
  const rows = dropBalanceLines(dated.rows, amounts).rows;
  const detected = detectDateOrder(rows.map((r) => r.record[mapping.date] ?? ''));
  const { valid, invalid } = validateRecords(
    rows.map((r) => r.record),
    {
      mapping,
      accounts: lookupIndex([]),
      categories: lookupIndex([]),
      defaultAccountId: 'acc_1',
      defaultType: 'expense',
      dateOrder: detected === 'ask' ? answer : detected,
    },
    (i) => rows[i]?.line ?? 0,
  );
  return { table, detected, valid, invalid };
}

const total = (rows: ReturnType<typeof read>['valid'], type: string) =>
  rows.filter((r) => r.type === type).reduce((sum, r) => sum + r.amountMinor, 0);

describe('the statement fixtures', () => {
  it.each<[string, number, number, number, DateOrder | 'ask']>([
    // file, rows, money out, money in (paise), date order found
    ['kestrel-savings-2026-04.csv', 10, 4365750, 9810400, 'dmy'],
    ['kestrel-savings-2026-05.csv', 9, 4755300, 8610400, 'dmy'],
    ['tamarind-current-2026-03.csv', 5, 2277800, 14500000, 'dmy'],
    ['lanternfly-card-2026-03.csv', 5, 354640, 200000, 'ask'],
    ['pinecrest-joint-2026-02.csv', 5, 542200, 10000000, 'dmy'],
  ])('%s reads whole: every row valid, totals as the bank states them', (name, rows, out, inflow, order) => {
    const { valid, invalid, detected } = read(name);
    expect(invalid).toEqual([]);
    expect(valid).toHaveLength(rows);
    expect(total(valid, 'expense')).toBe(out);
    expect(total(valid, 'income')).toBe(inflow);
    expect(detected).toBe(order);
  });

  it('two Kestrel statements overlap on their last and first three days', () => {
    const key = (r: { date: string; amountMinor: number; notes: string | null }) =>
      `${r.date}|${r.amountMinor}|${r.notes}`;
    const april = new Set(read('kestrel-savings-2026-04.csv').valid.map(key));
    const shared = read('kestrel-savings-2026-05.csv').valid.filter((r) => april.has(key(r)));
    expect(shared.map((r) => r.date)).toEqual(['2026-04-28', '2026-04-29', '2026-04-30']);
  });
});
