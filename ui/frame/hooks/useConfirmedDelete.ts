import { useState } from 'react';
import { useExclusiveAction } from './useExclusiveAction';

export interface ConfirmedDelete<T> {
  /** The item the confirmation dialog asks about; null while none is open. */
  pending: T | null;
  busy: boolean;
  /** A failed delete's text for the dialog to show ('' when none). */
  error: string;
  ask(item: T): void;
  cancel(): void;
  confirm(): void;
}

/**
 * A delete behind the page's own confirmation dialog; `after` runs once the delete has worked. A
 * failure speaks inside the dialog, which stays open (the screen's error card is behind it); the
 * text is cleared when the dialog is asked again or confirmed again.
 */
export function useConfirmedDelete<T>(
  remove: (item: T) => Promise<void>,
  after: () => Promise<void>,
): ConfirmedDelete<T> {
  const [pending, setPending] = useState<T | null>(null);
  const deletion = useExclusiveAction();
  return {
    pending,
    busy: deletion.busy,
    error: deletion.error,
    ask(item) {
      deletion.setError('');
      setPending(item);
    },
    cancel: () => setPending(null),
    confirm() {
      const item = pending;
      if (item === null) return;
      void deletion.run(async () => {
        deletion.setError('');
        await remove(item);
        setPending(null);
        await after();
      });
    },
  };
}
