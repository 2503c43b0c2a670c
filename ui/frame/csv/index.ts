export {
  TRANSACTION_CSV_COLUMNS,
  transactionsToCsv,
  parseCsv,
  csvFileName,
  type CsvTransactionRow,
  type CsvLookup,
} from './format';
export {
  openFileDialog,
  saveFileDialog,
  saveCsvFile,
  pathDialogStore,
  type FileDialogOptions,
  type FileFilter,
} from './fileDialogs';
