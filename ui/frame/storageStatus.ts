import { invokeCommand } from './commands';
import type { StorageMode } from './stores';

export interface DbStatus {
  mode: StorageMode;
  locked: boolean;
  needsSetup: boolean;
  remembered: boolean;
}

/** Used when the status cannot be read: the application opens as if installed. */
export const FALLBACK_STATUS: DbStatus = {
  mode: 'installed',
  locked: false,
  needsSetup: false,
  remembered: false,
};

export function readDbStatus(): Promise<DbStatus> {
  return invokeCommand<DbStatus>('db_status');
}
