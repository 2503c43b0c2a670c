import { useId, type ReactNode } from 'react';
import { Backdrop } from './Backdrop';
import { Button } from './Button';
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
  /** The buttons at the bottom; a `type="submit"` one submits. Without it: Cancel and `submitLabel`. */
  footer?: ReactNode;
  /** The submit button's text in the usual footer; it reads "Saving..." while busy. */
  submitLabel?: string;
  /** Holds the usual footer's submit button back (besides while busy). */
  submitDisabled?: boolean;
  /** Drawn before Cancel in the usual footer. */
  footerStart?: ReactNode;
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
  submitLabel = 'Save',
  submitDisabled = false,
  footerStart,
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
        <div className="dialog-footer">
          {footer ?? (
            <>
              {footerStart}
              <Button disabled={busy} onClick={onCancel}>
                Cancel
              </Button>
              <Button variant="primary" type="submit" disabled={busy || submitDisabled} aria-busy={busy}>
                {busy ? 'Saving...' : submitLabel}
              </Button>
            </>
          )}
        </div>
      </form>
    </Backdrop>
  );
}
