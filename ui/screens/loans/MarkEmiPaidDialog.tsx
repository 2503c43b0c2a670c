import { useEffect, useId, useRef, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import { localToday } from '../../frame/dates';
import { AccountOptions, FormDialog, MoneyText, SelectField } from '../../frame/elements';
import { useExclusiveAction, useReturnFocus } from '../../frame/hooks';
import { insertTransaction } from '../../frame/tables/transaction';
import type { Loan } from '../../frame/tables/loan';
import type { EmiMonth } from './rules';

export interface MarkEmiPaidDialogProps {
  bookId: string;
  loan: Loan;
  month: EmiMonth;
  /** A payment for this loan already falls in the month. */
  alreadyLogged: boolean;
  /** The book's non-archived accounts. */
  accounts: ReadonlyArray<Account>;
  /** Takes a failure's text for the page's error card. */
  onError(text: string): void;
  onSaved(): Promise<void>;
  onClose(): void;
}

/** Records this month's EMI of a loan as an expense linked to it, dated today. */
export function MarkEmiPaidDialog({
  bookId,
  loan,
  month,
  alreadyLogged,
  accounts,
  onError,
  onSaved,
  onClose,
}: MarkEmiPaidDialogProps) {
  useReturnFocus();
  const [accountId, setAccountId] = useState(
    accounts.some((a) => a.id === loan.accountId) ? loan.accountId : (accounts[0]?.id ?? ''),
  );
  const [failure, setFailure] = useState('');
  const save = useExclusiveAction((text) => {
    setFailure(text);
    onError(text);
  });
  const selectId = useId();
  const selectRef = useRef<HTMLSelectElement>(null);
  useEffect(() => selectRef.current?.focus(), []);

  const confirm = () =>
    void save.run(async () => {
      await insertTransaction({
        bookId,
        date: localToday(),
        amountMinor: loan.emiMinor,
        type: 'expense',
        accountId,
        loanId: loan.id,
        notes: `EMI ${month.label}`,
      });
      onClose();
      await onSaved();
    }, 'save');

  return (
    <FormDialog
      title="Mark EMI as paid"
      className="emi-dialog"
      busy={save.busy}
      error={failure}
      onSubmit={confirm}
      onCancel={onClose}
      submitLabel="Confirm paid"
      submitDisabled={!accountId}
    >
      <p className="dialog-message">
        Record this month’s EMI for <strong>{loan.name}</strong> as paid for {month.label}.
      </p>
      <MoneyText className="emi-amount" value={loan.emiMinor} />
      {alreadyLogged && (
        <p className="emi-warning" role="status">
          An EMI for this loan is already logged this month. Confirming adds another.
        </p>
      )}
      <SelectField
        label="Debit from account"
        id={selectId}
        ref={selectRef}
        value={accountId}
        onChange={(e) => setAccountId(e.target.value)}
      >
        <AccountOptions accounts={accounts} />
      </SelectField>
    </FormDialog>
  );
}
