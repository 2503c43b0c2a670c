export {
  TRANSACTION_CSV_COLUMNS,
  transactionsToCsv,
  parseCsv,
  parseCsvRows,
  csvRecord,
  csvFileName,
  transactionsExport,
  encodeField,
  inrText,
  type CsvExport,
  type CsvTransactionRow,
  type CsvLookup,
} from './format';
