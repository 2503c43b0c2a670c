import { useEffect, useRef, useState } from 'react';

export interface RenameFieldProps {
  initial: string;
  /** Accessible name of the field. */
  label: string;
  /** Saves the trimmed name; resolves true when saved (the owner then ends rename mode). */
  onSave(name: string): Promise<boolean>;
  onCancel(): void;
}

/**
 * The in-place rename used by the settings lists: Enter or leaving the field saves, Escape
 * cancels, an empty name cancels. One save at a time, so Enter followed by the blur it causes
 * never writes twice.
 */
export function RenameField({ initial, label, onSave, onCancel }: RenameFieldProps) {
  const [text, setText] = useState(initial);
  const settled = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const input = inputRef.current;
    input?.focus();
    input?.select();
  }, []);

  const save = async () => {
    if (settled.current) return;
    settled.current = true;
    const name = text.trim();
    if (!name) return onCancel();
    // A failed save leaves the field open for another try.
    if (!(await onSave(name))) settled.current = false;
  };

  return (
    <input
      ref={inputRef}
      className="input rename-input"
      aria-label={label}
      maxLength={64}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => void save()}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          void save();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          settled.current = true;
          onCancel();
        }
      }}
    />
  );
}
