// The transaction CSV file: fixed columns, CR LF between records, quotes only where needed.
import { localStamp } from '../dates';
import type { TransactionForCsv } from '../tables/transaction';

export const TRANSACTION_CSV_COLUMNS = [
  'id',
  'date',
  'type',
  'amount_paise',
  'amount_inr',
  'currency',
  'account_id',
  'account_name',
  'account_kind',
  'category_id',
  'category_name',
  'category_kind',
  'transfer_account_id',
  'loan_id',
  'investment_id',
  'recurrence_id',
  'notes',
  'tags',
] as const;

/** The transaction fields a CSV line is written from. */
export type CsvTransactionRow = TransactionForCsv;

export interface CsvLookup {
  id: string;
  name: string;
  kind: string;
}

type Field = string | number | null | undefined;

/** One field as a CSV line holds it: quoted only when it must be. */
export function encodeField(value: Field): string {
  if (value === null || value === undefined) return '';
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** Paise as plain rupees ("-1234.05"); exact for any safe integer: built from integer arithmetic. */
export function inrText(amountMinor: number): string {
  const sign = amountMinor < 0 ? '-' : '';
  const abs = Math.abs(amountMinor);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** Any table as CSV text: the header, then one line per row, CR LF between, quotes only where needed. */
export function tableToCsv(header: ReadonlyArray<string>, rows: ReadonlyArray<ReadonlyArray<Field>>): string {
  return [header, ...rows].map((row) => row.map(encodeField).join(',')).join('\r\n');
}

/** A lookup's name and kind as the two fields they fill on every line of one id. */
function lookupFields(items: ReadonlyArray<CsvLookup>): Map<string, string> {
  return new Map(items.map((x) => [x.id, `${encodeField(x.name)},${encodeField(x.kind)}`]));
}

const NO_LOOKUP = ',';

// A whole book is a hundred thousand lines: an account's or category's two fields are encoded
// once per id, not once per line. (Joining a line's fields measured faster than one template
// string of them.)
export function transactionsToCsv(
  rows: ReadonlyArray<CsvTransactionRow>,
  accounts: ReadonlyArray<CsvLookup> = [],
  categories: ReadonlyArray<CsvLookup> = [],
): string {
  const accountFields = lookupFields(accounts);
  const categoryFields = lookupFields(categories);
  const lines = new Array<string>(rows.length + 1);
  lines[0] = TRANSACTION_CSV_COLUMNS.join(',');
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i]!;
    const account = accountFields.get(row.accountId) ?? NO_LOOKUP;
    const category = (row.categoryId ? categoryFields.get(row.categoryId) : undefined) ?? NO_LOOKUP;
    lines[i + 1] = [
      encodeField(row.id),
      encodeField(row.date),
      encodeField(row.type),
      row.amountMinor,
      inrText(row.amountMinor),
      encodeField(row.currencyCode),
      encodeField(row.accountId),
      account,
      encodeField(row.categoryId),
      category,
      encodeField(row.transferAccountId),
      encodeField(row.loanId),
      encodeField(row.investmentId),
      encodeField(row.recurrenceId),
      encodeField(row.notes),
      encodeField(row.tags),
    ].join(',');
  }
  return lines.join('\r\n');
}

/** Reads any CSV text into its rows of fields, blank lines included. Never fails. */
export function parseCsvRows(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = '';
  let inQuotes = false;
  const endField = () => {
    record.push(field);
    field = '';
  };
  const endRecord = () => {
    endField();
    records.push(record);
    record = [];
  };
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (inQuotes) {
      if (ch === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i++;
        } else {
          inQuotes = false;
        }
      } else {
        field += ch;
      }
    } else if (ch === '"') {
      inQuotes = true;
    } else if (ch === ',') {
      endField();
    } else if (ch === '\r') {
      endRecord();
      if (text[i + 1] === '\n') i++;
    } else if (ch === '\n') {
      endRecord();
    } else {
      field += ch;
    }
  }
  if (field !== '' || record.length > 0) endRecord();
  return records;
}

/** Reads any CSV text into records keyed by the header row. Never fails. */
export function parseCsv(text: string): Record<string, string>[] {
  const [header, ...body] = parseCsvRows(text);
  if (!header) return [];
  return body.map((fields) => csvRecord(header, fields));
}

/** One row's fields keyed by the header's names; a missing field is empty text. */
export function csvRecord(
  header: ReadonlyArray<string>,
  fields: ReadonlyArray<string>,
): Record<string, string> {
  const out: Record<string, string> = {};
  header.forEach((name, i) => {
    // defineProperty keeps a header such as "__proto__" an ordinary member.
    Object.defineProperty(out, name, {
      value: fields[i] ?? '',
      enumerable: true,
      writable: true,
      configurable: true,
    });
  });
  return out;
}

/** Suggested export name: "{book}-transactions-YYYYMMDD-HHmm.csv". */
export function csvFileName(bookName?: string | null, now: Date = new Date()): string {
  const slug = (bookName ?? 'varnel')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-/, '')
    .replace(/-$/, '');
  return `${slug || 'varnel'}-transactions-${localStamp(now)}.csv`;
}

export interface CsvExport {
  fileName: string;
  text: string;
}

/** An export of rows the screen has read: the file's text and the name offered for it. */
export function transactionsExport(
  rows: ReadonlyArray<CsvTransactionRow>,
  accounts: ReadonlyArray<CsvLookup>,
  categories: ReadonlyArray<CsvLookup>,
  bookName?: string | null,
  now: Date = new Date(),
): CsvExport {
  return { fileName: csvFileName(bookName, now), text: transactionsToCsv(rows, accounts, categories) };
}
