export {
  openFileDialog,
  saveFileDialog,
  saveCsvFile,
  saveCsvWith,
  pathDialogStore,
  type FileDialogOptions,
  type FileFilter,
} from './fileDialogs';
export { PathDialogHost } from './PathDialog';
