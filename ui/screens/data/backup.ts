// The back end's backup, import and revert commands, and the texts and checks the page adds around
// them. The back end's own failure texts pass through unchanged.
import { callCommand } from '../../frame/commands';
import { localStamp } from '../../frame/dates';
import type { FileFilter } from '../../frame/dialogs';

export const BACKUP_FILTERS: FileFilter[] = [{ name: 'Varnel backup', extensions: ['varnelbackup'] }];

export const MIN_PASSPHRASE = 8;

/** "varnel-backup-YYYYMMDD-HHmm.varnelbackup" on the local clock. */
export function backupFileName(now: Date = new Date()): string {
  return `varnel-backup-${localStamp(now)}.varnelbackup`;
}

/** " (imported DD/MM)" on the local calendar, appended to every imported book's name. */
export function importNameSuffix(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return ` (imported ${pad(now.getDate())}/${pad(now.getMonth() + 1)})`;
}

/** The page's check of a new backup passphrase (counted in UTF-16 code units), or '' when fine. */
export function backupPassphraseProblem(passphrase: string, confirmation: string): string {
  if (passphrase.length < MIN_PASSPHRASE) return 'Use a passphrase of at least 8 characters.';
  if (confirmation !== passphrase) return "The two passphrases don't match.";
  return '';
}

export async function backupDatabase(destPath: string, passphrase: string): Promise<void> {
  await callCommand('backup_database', { destPath, passphrase });
}

/** Resolves to the number of books imported. */
export async function importDatabase(
  srcPath: string,
  passphrase: string,
  nameSuffix: string,
): Promise<number> {
  return callCommand<number>('import_database', { srcPath, passphrase, nameSuffix });
}

export async function revertToSnapshot(): Promise<void> {
  await callCommand('revert_to_snapshot', {});
}

/** Starts the interface again as at start, so every screen reads the database afresh. */
export function reloadInterface(): void {
  window.location.reload();
}
