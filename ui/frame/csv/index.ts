export {
  TRANSACTION_CSV_COLUMNS,
  transactionsToCsv,
  parseCsv,
  parseCsvRows,
  csvRecord,
  csvFileName,
  type CsvTransactionRow,
  type CsvLookup,
} from './format';
