import { useState } from 'react';
import { useExclusiveAction, useOpenerFocus } from '../../frame/hooks';

export interface ConfirmedDelete<T> {
  /** The item the confirmation box asks about; null while none is open. */
  pending: T | null;
  busy: boolean;
  ask(item: T): void;
  cancel(): void;
  confirm(): void;
}

/**
 * A delete behind a confirmation box: the box closes whether the delete worked or not (a
 * failure goes to `onError`), focus goes back to the button that opened it, then `after` runs.
 */
export function useConfirmedDelete<T>(
  remove: (item: T) => Promise<void>,
  after: () => Promise<void>,
  onError: (text: string) => void,
): ConfirmedDelete<T> {
  const [pending, setPending] = useState<T | null>(null);
  const deletion = useExclusiveAction(onError);
  const focus = useOpenerFocus();
  const cancel = () => {
    setPending(null);
    focus.restore();
  };
  return {
    pending,
    busy: deletion.busy,
    ask(item) {
      focus.remember();
      setPending(item);
    },
    cancel,
    confirm() {
      const item = pending;
      if (item === null) return;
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
