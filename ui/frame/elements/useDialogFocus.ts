import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.getClientRects().length > 0,
  );
}

/**
 * Keyboard focus for a modal layer: it moves in when the layer opens (unless the dialog placed it
 * already), Tab and Shift+Tab cycle inside it, and it goes back to whatever opened the layer
 * (a row, a button) when the layer closes, if that is still on the page.
 */
export function useDialogFocus(layer: RefObject<HTMLElement | null>): {
  onKeyDown(e: KeyboardEvent): void;
} {
  // Read while rendering, before the dialog's own autofocus has moved it.
  const [opener] = useState(() =>
    document.activeElement instanceof HTMLElement ? document.activeElement : null,
  );
  const openerRef = useRef(opener);

  useEffect(() => {
    const root = layer.current;
    if (root && !root.contains(document.activeElement)) focusables(root)[0]?.focus();
    return () => {
      // Still on the page: not a close (React re-running effects in development).
      if (root?.isConnected) return;
      const target = openerRef.current;
      if (target?.isConnected && target !== document.body) target.focus();
    };
  }, [layer]);

  const onKeyDown = (e: KeyboardEvent) => {
    const root = layer.current;
    if (e.key !== 'Tab' || !root) return;
    const items = focusables(root);
    const first = items[0];
    const last = items[items.length - 1];
    if (!first || !last) return;
    const active = document.activeElement;
    if (e.shiftKey && (active === first || !root.contains(active))) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (active === last || !root.contains(active))) {
      e.preventDefault();
      first.focus();
    }
  };
  return { onKeyDown };
}
