import { useEffect, useId, useRef, type ReactNode } from 'react';
import { Backdrop } from './Backdrop';
import { Button } from './Button';
import { useEscapeKey } from './useEscapeKey';

export interface ConfirmDialogProps {
  title: string;
  message: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  busy?: boolean;
  /** A failed confirmation's text, shown in the dialog; '' shows nothing. */
  error?: string;
  onConfirm(): void;
  onCancel(): void;
}

/** A modal question. It never closes itself: the owner removes it. */
export function ConfirmDialog({
  title,
  message,
  confirmLabel = 'Delete',
  cancelLabel = 'Cancel',
  busy = false,
  error,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const titleId = useId();
  const cancelRef = useRef<HTMLButtonElement>(null);
  useEscapeKey(onCancel, !busy);
  useEffect(() => cancelRef.current?.focus(), []);
  return (
    <Backdrop onDismiss={onCancel} locked={busy}>
      <div className="card dialog" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="eyebrow" id={titleId}>
          {title}
        </div>
        <div className="dialog-message">{message}</div>
        {error && (
          <div className="error-box" role="alert">
            {error}
          </div>
        )}
        <div className="dialog-footer">
          <Button ref={cancelRef} disabled={busy} onClick={onCancel}>
            {cancelLabel}
          </Button>
          <Button variant="primary" disabled={busy} aria-busy={busy} onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </div>
      </div>
    </Backdrop>
  );
}
