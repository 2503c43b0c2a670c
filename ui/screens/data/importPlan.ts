// What the import wizard shows and writes, worked out from its state without a database or a
// component: which lines of the file are the table, the date order, what the preview holds and
// whether the import can start.
import type { CategoryRule } from './bankStatement/categoryRules';
import { dropBalanceLines, trimUndated, type StatementRow } from './bankStatement/detectTable';
import type { DateOrder } from './bankStatement/parseDate';
import type { PreviewRow } from './bankStatement/plan';
import type { CsvTransaction } from './csvMapping';

const lines = (n: number) => `${n} ${n === 1 ? 'line' : 'lines'}`;

/** "2 lines above the table, 1 line below it, 1 balance line", or '' when nothing was skipped. */
export function skippedText(above: number, below: number, balances: number): string {
  return [
    above > 0 ? `${lines(above)} above the table` : '',
    below > 0 ? `${lines(below)} below it` : '',
    balances > 0 ? `${balances} balance ${balances === 1 ? 'line' : 'lines'}` : '',
  ]
    .filter(Boolean)
    .join(', ');
}

export interface TableRows {
  rows: StatementRow[];
  /** Undated lines dropped above and below the dated ones. */
  above: number;
  below: number;
  /** Balance lines (no amount in any amount column) dropped in between. */
  balances: number;
}

/** The transaction lines of a table: undated lines at either end and balance lines left out. */
export function tableRows(
  rows: ReadonlyArray<StatementRow>,
  dateHeader: string | null,
  amountHeaders: ReadonlyArray<string>,
): TableRows {
  const dated = trimUndated(rows, dateHeader);
  const real = dropBalanceLines(dated.rows, amountHeaders);
  return { rows: real.rows, above: dated.above, below: dated.below, balances: real.dropped };
}

/**
 * The order the dates are read in: the one the file shows, else the one the user answered; until
 * an ambiguous file is answered the preview waits (`needsOrder`) and day-first stands in.
 */
export function settleDateOrder(
  detected: DateOrder | 'ask',
  answered: DateOrder | null,
): { needsOrder: boolean; dateOrder: DateOrder } {
  if (detected !== 'ask') return { needsOrder: false, dateOrder: detected };
  return { needsOrder: answered === null, dateOrder: answered ?? 'dmy' };
}

/** The rows the import writes, and how many look like rows the book already has. */
export function previewCounts(preview: ReadonlyArray<PreviewRow>): {
  toWrite: CsvTransaction[];
  repeats: number;
} {
  return {
    toWrite: preview.filter((p) => !p.skip).map((p) => p.row),
    repeats: preview.filter((p) => p.match).length,
  };
}

/** The learned rules that chose a category for a row being written and that the user has not made their own. */
export function learnedInUse(
  toWrite: ReadonlyArray<CsvTransaction>,
  learned: ReadonlyArray<CategoryRule>,
  own: ReadonlyArray<CategoryRule>,
): CategoryRule[] {
  const used = new Set(toWrite.flatMap((r) => (r.rule ? [r.rule] : [])));
  return learned.filter((r) => used.has(r.pattern) && !own.some((o) => o.pattern === r.pattern));
}

export interface ReadyState {
  busy: boolean;
  haveTable: boolean;
  toWrite: number;
  amountAndDateMapped: boolean;
  needsOrder: boolean;
  /** The book is still being searched for rows it already has. */
  checking: boolean;
  /** That search failed ('' when not). */
  existingError: string;
}

/** The import starts only with rows to write, the columns it needs, dates it can read and the book checked. */
export function canImport(s: ReadyState): boolean {
  return (
    !s.busy &&
    s.haveTable &&
    s.toWrite > 0 &&
    s.amountAndDateMapped &&
    !s.needsOrder &&
    !s.checking &&
    s.existingError === ''
  );
}
