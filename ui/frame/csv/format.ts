// CSV text: CR LF between records, quotes only where needed. The transaction file itself is
// written by the back end (`exportTransactionsCsv`); the page keeps the reader, the table writer
// of its other exports and the suggested file name.
import { localStamp } from '../dates';

/** The header of the file a transaction export writes, which the import recognises. */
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
