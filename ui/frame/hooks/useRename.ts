import { useState } from 'react';
import { errorText } from '../errors';

export interface Rename {
  /** The row whose name field is open; null while none is. */
  renamingId: string | null;
  start(id: string): void;
  cancel(): void;
  /** Saves the name; true when it was saved (the field closes), false when it failed (it stays). */
  save(id: string, name: string): Promise<boolean>;
}

/** One row's name edited in place at a time; a failure goes to `onError` and the field stays open. */
export function useRename(
  update: (id: string, name: string) => Promise<void>,
  after: () => Promise<void>,
  onError: (text: string) => void,
): Rename {
  const [renamingId, setRenamingId] = useState<string | null>(null);
  return {
    renamingId,
    start: setRenamingId,
    cancel: () => setRenamingId(null),
    async save(id, name) {
      try {
        await update(id, name);
        setRenamingId(null);
        await after();
        return true;
      } catch (e) {
        onError(errorText(e));
        return false;
      }
    },
  };
}
