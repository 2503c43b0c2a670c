import { useExclusiveAction } from './useExclusiveAction';

export interface ConfirmBoxDelete<T> {
  busy: boolean;
  ask(item: T): void;
}

/**
 * A delete the platform's own confirmation box asks about first (in the desktop shell a native
 * box). `after` runs once the delete has worked; a failure goes to `onError`, the screen's error
 * card, with nothing of ours left open over it. While one delete runs, another is not asked.
 */
export function useConfirmBoxDelete<T>(
  question: string,
  remove: (item: T) => Promise<void>,
  after: () => Promise<void>,
  onError: (text: string) => void,
): ConfirmBoxDelete<T> {
  const deletion = useExclusiveAction(onError);
  return {
    busy: deletion.busy,
    ask(item) {
      if (deletion.busy || !window.confirm(question)) return;
      void deletion.run(async () => {
        await remove(item);
        await after();
      }, 'delete');
    },
  };
}
