export {
  TRANSACTION_CSV_COLUMNS,
  transactionsToCsv,
  parseCsv,
  csvFileName,
  type CsvTransactionRow,
  type CsvLookup,
} from './format';
