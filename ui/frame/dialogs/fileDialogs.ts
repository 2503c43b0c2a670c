// Save and open dialogs: the desktop window's native ones, or in a plain browser a dialog of the
// page that asks for a path on this machine (the server writes and reads local paths).
import { create } from 'zustand';
import { callCommand, callFacility } from '../commands';
import { isInsideShell } from '../transport';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface FileDialogOptions {
  title: string;
  defaultPath?: string | null;
  filters?: FileFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface PathRequest {
  id: number;
  kind: 'open' | 'save';
  options: FileDialogOptions;
  resolve(path: string | null): void;
}

interface PathDialogState {
  request: PathRequest | null;
}

/** The page-side path dialog's one pending question (browser mode). */
export const pathDialogStore = create<PathDialogState>()(() => ({ request: null }));

let requestSeq = 0;

function askForPath(kind: 'open' | 'save', options: FileDialogOptions): Promise<string | null> {
  return new Promise((resolve) => {
    // A new question cancels one still open, so no caller is left waiting.
    pathDialogStore.getState().request?.resolve(null);
    pathDialogStore.setState({
      request: {
        id: ++requestSeq,
        kind,
        options,
        resolve: (path) => {
          pathDialogStore.setState({ request: null });
          resolve(path);
        },
      },
    });
  });
}

function shellOptions(options: FileDialogOptions) {
  return {
    title: options.title,
    defaultPath: options.defaultPath ?? null,
    filters: options.filters ?? [],
  };
}

/** The open dialog also says whether one path or several, a file or a folder, is wanted. */
function openShellOptions(options: FileDialogOptions) {
  return {
    ...shellOptions(options),
    multiple: options.multiple ?? false,
    directory: options.directory ?? false,
  };
}

/** Resolves to the chosen path, or null when the user cancels. */
export async function openFileDialog(options: FileDialogOptions): Promise<string | null> {
  if (!isInsideShell()) return askForPath('open', options);
  const path = await callFacility<string | null>('open_dialog', openShellOptions(options));
  return typeof path === 'string' ? path : null;
}

/** Resolves to the chosen path, or null when the user cancels. */
export async function saveFileDialog(options: FileDialogOptions): Promise<string | null> {
  if (!isInsideShell()) return askForPath('save', options);
  const path = await callFacility<string | null>('save_dialog', shellOptions(options));
  return typeof path === 'string' ? path : null;
}

/**
 * Lets the user choose where to save a CSV file, then has `write` write it there. Resolves to
 * the path written, or null when the dialog was cancelled (nothing written, no error). Write
 * failures reject with the back end's text.
 */
export async function saveCsvWith(
  suggestedName: string,
  write: (path: string) => Promise<unknown>,
): Promise<string | null> {
  const path = await saveFileDialog({
    title: 'Save CSV',
    defaultPath: suggestedName,
    filters: [{ name: 'CSV', extensions: ['csv'] }],
  });
  if (path === null) return null;
  await write(path);
  return path;
}

/** Lets the user choose where to save, then writes the text there (see `saveCsvWith`). */
export function saveCsvFile(suggestedName: string, contents: string): Promise<string | null> {
  return saveCsvWith(suggestedName, (path) => callCommand('write_text_file', { path, contents }));
}
