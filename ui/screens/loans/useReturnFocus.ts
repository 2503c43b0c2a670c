import { useEffect } from 'react';

/** Gives focus back to whatever held it when the dialog opened, once the dialog closes. */
export function useReturnFocus(): void {
  useEffect(() => {
    const opener = document.activeElement;
    return () => {
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);
}
