import { useCallback, useRef } from 'react';

/**
 * Remembers the focused element when a dialog opens and gives focus back to it when the dialog
 * closes, so keyboard users carry on where they were. An opener that has gone (its row was
 * deleted) is skipped.
 */
export function useReturnFocus(): { remember(): void; restore(): void } {
  const opener = useRef<HTMLElement | null>(null);
  const remember = useCallback(() => {
    opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  }, []);
  const restore = useCallback(() => {
    const target = opener.current;
    opener.current = null;
    // After the dialog has left the page, or its own focus handling would win.
    setTimeout(() => {
      if (target?.isConnected) target.focus();
    }, 0);
  }, []);
  return { remember, restore };
}
