import { useId, type ReactNode } from 'react';
import { Backdrop } from './Backdrop';
import { useEscapeKey } from './useEscapeKey';

export interface FormDialogProps {
  title: ReactNode;
  /** Added to "card dialog" on the form. */
  className?: string;
  /** While true, Escape and a press outside do nothing. */
  busy?: boolean;
  /** Shown as an alert above the footer; '' shows nothing. */
  error?: string;
  /** Draws a "Close" × beside the title. */
  closeButton?: boolean;
  /** The buttons at the bottom; a `type="submit"` one submits. */
  footer: ReactNode;
  onSubmit(): void;
  onCancel(): void;
  children?: ReactNode;
}

/** A modal form on the Backdrop: title, fields, error line and footer; Escape or outside cancels. */
export function FormDialog({
  title,
  className,
  busy = false,
  error,
  closeButton = false,
  footer,
  onSubmit,
  onCancel,
  children,
}: FormDialogProps) {
  const titleId = useId();
  useEscapeKey(onCancel, !busy);
  const heading = (
    <div className="eyebrow" id={titleId}>
      {title}
    </div>
  );
  return (
    <Backdrop onDismiss={onCancel} locked={busy}>
      <form
        className={`card dialog${className ? ` ${className}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        {closeButton ? (
          <div className="dialog-head">
            {heading}
            <button type="button" className="close-button" aria-label="Close" onClick={onCancel}>
              ×
            </button>
          </div>
        ) : (
          heading
        )}
        {children}
        {error && (
          <div className="error-box" role="alert">
            {error}
          </div>
        )}
        <div className="dialog-footer">{footer}</div>
      </form>
    </Backdrop>
  );
}
