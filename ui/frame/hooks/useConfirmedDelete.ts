import { useState } from 'react';
import { useExclusiveAction } from './useExclusiveAction';
import { useOpenerFocus } from './useReturnFocus';

export interface ConfirmedDelete<T> {
  /** The item the confirmation box asks about; null while none is open. */
  pending: T | null;
  busy: boolean;
  /** A failed delete's text for the box to show ('' when none, and always '' with `onError`). */
  error: string;
  ask(item: T): void;
  cancel(): void;
  confirm(): void;
}

/**
 * A delete behind a confirmation box; `after` runs once the delete has worked. Where a failure
 * goes is the screen's choice:
 * - with `onError`, the box closes whether the delete worked or not, the failure goes to
 *   `onError`, and focus goes back to the button that opened it;
 * - without, the failure speaks inside the box, which stays open (the screen's error card is
 *   behind it), and the text is cleared when the box is asked again or confirmed again.
 */
export function useConfirmedDelete<T>(
  remove: (item: T) => Promise<void>,
  after: () => Promise<void>,
  onError?: (text: string) => void,
): ConfirmedDelete<T> {
  const [pending, setPending] = useState<T | null>(null);
  const deletion = useExclusiveAction(onError);
  const focus = useOpenerFocus();
  const closesOnFailure = onError !== undefined;
  const cancel = () => {
    setPending(null);
    if (closesOnFailure) focus.restore();
  };
  return {
    pending,
    busy: deletion.busy,
    error: deletion.error,
    ask(item) {
      if (closesOnFailure) focus.remember();
      else deletion.setError('');
      setPending(item);
    },
    cancel,
    confirm() {
      const item = pending;
      if (item === null) return;
      if (!closesOnFailure) {
        void deletion.run(async () => {
          deletion.setError('');
          await remove(item);
          setPending(null);
          await after();
        });
        return;
      }
      void deletion.run(async () => {
        try {
          await remove(item);
        } finally {
          cancel();
        }
        await after();
      }, 'delete');
    },
  };
}
