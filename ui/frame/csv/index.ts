export {
  TRANSACTION_CSV_COLUMNS,
  tableToCsv,
  parseCsv,
  parseCsvRows,
  csvRecord,
  csvFileName,
  encodeField,
  inrText,
  type CsvExport,
  type CsvLookup,
} from './format';
export { exportTransactionsCsv, type TransactionsExport } from './exportTransactions';
