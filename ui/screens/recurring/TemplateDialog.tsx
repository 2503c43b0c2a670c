import { useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { FormDialog } from '../../frame/elements';
import type { Recurrence } from '../../frame/tables/recurrence';
import { amountFieldText, type TemplateInput } from './rules';
import { TemplateFields } from './TemplateFields';

export interface TemplateDialogProps {
  rule: Recurrence;
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  busy: boolean;
  /** The page's error line, repeated here so it is seen over the dimmed page. */
  error: string;
  onSave(input: TemplateInput): void;
  onCancel(): void;
}

const initialInput = (rule: Recurrence): TemplateInput => ({
  accountId: rule.templateAccountId ?? '',
  categoryId: rule.templateCategoryId ?? '',
  amount: amountFieldText(rule.templateAmountMinor),
  type: rule.templateType ?? 'expense',
  transferAccountId: rule.templateTransferAccountId ?? '',
  notes: rule.templateNotes ?? '',
});

export function TemplateDialog({
  rule,
  accounts,
  categories,
  busy,
  error,
  onSave,
  onCancel,
}: TemplateDialogProps) {
  const [input, setInput] = useState(() => initialInput(rule));
  return (
    <FormDialog
      title="Template"
      className="template-dialog"
      busy={busy}
      error={error}
      onSubmit={() => onSave(input)}
      onCancel={onCancel}
    >
      <p className="note">
        Set the account, amount and type so this recurrence can be marked paid in one click. Leave the amount
        blank to keep it a plain reminder.
      </p>
      <div className="template-dialog-fields">
        <TemplateFields
          value={input}
          onChange={(patch) => setInput((current) => ({ ...current, ...patch }))}
          accounts={accounts}
          categories={categories}
          layout="dialog"
          disabled={busy}
          autoFocusAccount
        />
      </div>
    </FormDialog>
  );
}
