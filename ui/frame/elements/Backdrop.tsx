import type { ReactNode } from 'react';

export interface BackdropProps {
  /** Called on a mouse press on the dimmed area outside the dialog, unless `locked`. */
  onDismiss(): void;
  /** While true (a dialog that is busy), pressing outside does nothing. */
  locked?: boolean;
  children: ReactNode;
}

/** The dimmed layer behind every modal dialog. */
export function Backdrop({ onDismiss, locked = false, children }: BackdropProps) {
  return (
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !locked) onDismiss();
      }}
    >
      {children}
    </div>
  );
}
