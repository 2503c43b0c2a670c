import { useRef, type ReactNode } from 'react';
import { useDialogFocus } from './useDialogFocus';

export interface BackdropProps {
  /** Called on a mouse press on the dimmed area outside the dialog, unless `locked`. */
  onDismiss(): void;
  /** While true (a dialog that is busy), pressing outside does nothing. */
  locked?: boolean;
  children: ReactNode;
}

/** The dimmed layer behind every modal dialog; it keeps the keyboard inside while open. */
export function Backdrop({ onDismiss, locked = false, children }: BackdropProps) {
  const layer = useRef<HTMLDivElement>(null);
  const focus = useDialogFocus(layer);
  return (
    <div
      ref={layer}
      className="backdrop"
      onKeyDown={focus.onKeyDown}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !locked) onDismiss();
      }}
    >
      {children}
    </div>
  );
}
