import { useCallback, useEffect, useRef } from 'react';

/** Takes note of the focused element; the returned call focuses it again if it is still on the page. */
function noteFocus(): () => void {
  const opener = document.activeElement;
  return () => {
    if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
  };
}

/** For a dialog component: focus goes back to whatever held it when the dialog opened, once it closes. */
export function useReturnFocus(): void {
  useEffect(() => noteFocus(), []);
}

/**
 * For a screen that opens a dialog it does not own: `remember` as it opens, `restore` as it
 * closes, so keyboard users carry on where they were. An opener that has gone (its row was
 * deleted) is skipped.
 */
export function useOpenerFocus(): { remember(): void; restore(): void } {
  const back = useRef<(() => void) | null>(null);
  const remember = useCallback(() => {
    back.current = noteFocus();
  }, []);
  const restore = useCallback(() => {
    const focusOpener = back.current;
    back.current = null;
    // After the dialog has left the page, or its own focus handling would win.
    setTimeout(() => focusOpener?.(), 0);
  }, []);
  return { remember, restore };
}
