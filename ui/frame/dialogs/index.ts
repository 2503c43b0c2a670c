export {
  openFileDialog,
  saveFileDialog,
  saveCsvFile,
  pathDialogStore,
  type FileDialogOptions,
  type FileFilter,
} from './fileDialogs';
export { PathDialogHost } from './PathDialog';
