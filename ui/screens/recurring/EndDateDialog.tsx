import { useId, useState } from 'react';
import { Button, FormDialog, InputField } from '../../frame/elements';
import type { Recurrence } from '../../frame/tables/recurrence';

export interface EndDateDialogProps {
  rule: Recurrence;
  busy: boolean;
  /** The page's error line, repeated here so it is seen over the dimmed page. */
  error: string;
  /** The new end date, null for none. */
  onSave(endDate: string | null): void;
  onCancel(): void;
}

export function EndDateDialog({ rule, busy, error, onSave, onCancel }: EndDateDialogProps) {
  const [value, setValue] = useState(rule.endDate ?? '');
  const fieldId = useId();
  return (
    <FormDialog
      title="Set end date"
      busy={busy}
      error={error}
      onSubmit={() => {
        const trimmed = value.trim();
        onSave(trimmed === '' ? null : trimmed);
      }}
      onCancel={onCancel}
      footerStart={
        value !== '' && (
          <Button className="dialog-footer-start" disabled={busy} onClick={() => setValue('')}>
            Clear
          </Button>
        )
      }
    >
      <p className="note">Stop suggesting this after the chosen date. Leave it blank to run with no end.</p>
      <InputField
        label="End date"
        id={fieldId}
        type="date"
        autoFocus
        value={value}
        onChange={(e) => setValue(e.target.value)}
      />
    </FormDialog>
  );
}
