// Property: any rows the page writes read back the same, whatever their texts hold (quotes,
// commas, CR, LF and CR LF, leading or trailing spaces, non-ASCII).
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { parseCsv, TRANSACTION_CSV_COLUMNS, transactionsToCsv, type CsvTransactionRow } from './format';

// Texts built mostly from the characters that make CSV hard, mixed with any others.
const awkward = fc.oneof(
  fc.constantFrom('"', ',', '\r', '\n', '\r\n', '""', ' ', '₹', 'é', '\u3000', 'a'),
  fc.string({ maxLength: 3, unit: 'grapheme' }),
);
const text = fc.array(awkward, { maxLength: 12 }).map((parts) => parts.join(''));
const optionalText = fc.option(text, { nil: null });

const csvRow: fc.Arbitrary<CsvTransactionRow> = fc.record({
  id: text,
  date: text,
  type: fc.constantFrom('income', 'expense', 'transfer', 'investment_in', 'investment_out'),
  amountMinor: fc.maxSafeInteger().chain((n) => fc.constantFrom(n, -n, 0, Math.trunc(n / 1000))),
  currencyCode: text,
  accountId: text,
  categoryId: optionalText,
  transferAccountId: optionalText,
  loanId: optionalText,
  investmentId: optionalText,
  recurrenceId: optionalText,
  notes: optionalText,
  tags: optionalText,
});
const lookup = fc.record({ id: text, name: text, kind: text });

// What a reader sees of a row: every column as text, nothing as the empty text.
function asRead(
  row: CsvTransactionRow,
  accounts: ReadonlyArray<{ id: string; name: string; kind: string }>,
  categories: ReadonlyArray<{ id: string; name: string; kind: string }>,
): Record<string, string> {
  const account = new Map(accounts.map((a) => [a.id, a])).get(row.accountId);
  const category = row.categoryId ? new Map(categories.map((c) => [c.id, c])).get(row.categoryId) : undefined;
  const abs = Math.abs(row.amountMinor);
  const inr = `${row.amountMinor < 0 ? '-' : ''}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
  const values = [
    row.id,
    row.date,
    row.type,
    String(row.amountMinor),
    inr,
    row.currencyCode,
    row.accountId,
    account?.name,
    account?.kind,
    row.categoryId,
    category?.name,
    category?.kind,
    row.transferAccountId,
    row.loanId,
    row.investmentId,
    row.recurrenceId,
    row.notes,
    row.tags,
  ];
  return Object.fromEntries(TRANSACTION_CSV_COLUMNS.map((name, i) => [name, values[i] ?? '']));
}

describe('transaction CSV round trip', () => {
  it('reads back every row the writer wrote, field for field', () => {
    fc.assert(
      fc.property(
        fc.array(csvRow, { maxLength: 8 }),
        fc.array(lookup, { maxLength: 3 }),
        fc.array(lookup, { maxLength: 3 }),
        (rows, accounts, categories) => {
          const read = parseCsv(transactionsToCsv(rows, accounts, categories));
          expect(read).toEqual(rows.map((r) => asRead(r, accounts, categories)));
        },
      ),
      { numRuns: 500 },
    );
  }, 60_000);
});
