// A transaction export: the user picks the file, then the back end reads the rows the filters
// select and writes them there, so a whole book never crosses to the page and back.
import { callCommand } from '../commands';
import { saveCsvWith } from '../dialogs/fileDialogs';
import { buildExportTransactions, type TransactionFilters } from '../tables/transaction';
import { csvFileName, type CsvLookup } from './format';

export interface TransactionsExport {
  bookId: string;
  filters: TransactionFilters;
  /** Where an account's or category's name and kind come from; an id not listed leaves both empty. */
  accounts: ReadonlyArray<CsvLookup>;
  categories: ReadonlyArray<CsvLookup>;
  /** Names the suggested file; without it the name begins with "varnel". */
  bookName?: string | null;
  /** The most rows written (the read limit unless given). */
  limit?: number;
}

const lookup = ({ id, name, kind }: CsvLookup): CsvLookup => ({ id, name, kind });

/** Resolves to the path written, or null when the save dialog was cancelled. */
export function exportTransactionsCsv(what: TransactionsExport): Promise<string | null> {
  return saveCsvWith(csvFileName(what.bookName), (path) => {
    const { sql, params } = buildExportTransactions(what.bookId, what.filters, what.limit);
    return callCommand('export_transactions_csv', {
      path,
      sql,
      params,
      accounts: what.accounts.map(lookup),
      categories: what.categories.map(lookup),
    });
  });
}
