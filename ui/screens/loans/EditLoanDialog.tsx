import { useEffect, useId, useRef, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import { FormDialog, SelectField } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useExclusiveAction, useReturnFocus } from '../../frame/hooks';
import { LOAN_KINDS, LOAN_STATUSES, updateLoan, type Loan } from '../../frame/tables/loan';
import { LoanFields } from './LoanFields';
import { accountsForEdit, aprField, readLoanEdit, rupeesField, type LoanTermsForm } from './rules';

export interface EditLoanDialogProps {
  loan: Loan;
  /** The book's accounts, archived ones included. */
  accounts: ReadonlyArray<Account>;
  onSaved(): Promise<void>;
  onClose(): void;
}

const loanForm = (loan: Loan, accountId: string): LoanTermsForm => ({
  name: loan.name,
  kind: loan.kind,
  accountId,
  revolving: loan.revolving === 1,
  principal: rupeesField(loan.principalMinor),
  apr: aprField(loan.interestApr),
  tenure: loan.tenureMonths === 0 ? '' : String(loan.tenureMonths),
  emi: loan.emiMinor === 0 ? '' : rupeesField(loan.emiMinor),
  startDate: loan.startDate,
});

/** Every term of a loan, its account and its status, prefilled; saving recomputes the page. */
export function EditLoanDialog({ loan, accounts, onSaved, onClose }: EditLoanDialogProps) {
  useReturnFocus();
  const [offered] = useState(() => accountsForEdit(accounts, loan.accountId));
  const [form, setForm] = useState(() => loanForm(loan, offered.accountId));
  const [status, setStatus] = useState(loan.status);
  const save = useExclusiveAction();
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => nameRef.current?.focus(), []);
  const statusId = useId();
  // A stored kind outside the list stays selectable, so saving does not change it unasked.
  const kinds = LOAN_KINDS.some((k) => k.value === loan.kind)
    ? LOAN_KINDS
    : [...LOAN_KINDS, { value: loan.kind, label: loan.kind }];

  const submit = () => {
    save.setError('');
    let terms: ReturnType<typeof readLoanEdit>;
    try {
      terms = readLoanEdit(form);
    } catch (e) {
      save.setError(errorText(e));
      return;
    }
    void save.run(async () => {
      await updateLoan(loan.id, { ...terms, status });
      onClose();
      await onSaved();
    }, 'save');
  };

  return (
    <FormDialog
      title="Edit loan"
      className="edit-loan-dialog"
      closeButton
      busy={save.busy}
      error={save.error}
      onSubmit={submit}
      onCancel={onClose}
      submitLabel="Save changes"
    >
      <div className="edit-grid">
        <LoanFields
          form={form}
          set={(patch) => setForm((f) => ({ ...f, ...patch }))}
          accounts={offered.choices}
          kinds={kinds}
          nameRef={nameRef}
        >
          <SelectField
            label="Status"
            id={statusId}
            value={status}
            onChange={(e) => setStatus(e.target.value)}
          >
            {LOAN_STATUSES.map((s) => (
              <option key={s.value} value={s.value}>
                {s.label}
              </option>
            ))}
          </SelectField>
        </LoanFields>
      </div>
    </FormDialog>
  );
}
