export {
  TRANSACTION_CSV_COLUMNS,
  transactionsToCsv,
  parseCsv,
  parseCsvRows,
  csvFileName,
  type CsvTransactionRow,
  type CsvLookup,
} from './format';
