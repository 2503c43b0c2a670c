import { useEffect, useId, useRef, useState } from 'react';
import type { Account } from '../../frame/accounts';
import { accountLabel, Button, FormDialog, InputField, SelectField } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useExclusiveAction, useReturnFocus } from '../../frame/hooks';
import { LOAN_KINDS, LOAN_STATUSES, updateLoan, type Loan } from './data';
import { amountTyping, aprField, aprTyping, digitsTyping, readLoanEdit, rupeesField } from './rules';

export interface EditLoanDialogProps {
  loan: Loan;
  /** The book's non-archived accounts. */
  accounts: ReadonlyArray<Account>;
  onSaved(): Promise<void>;
  onClose(): void;
}

/** Every term of a loan, its account and its status, prefilled; saving recomputes the page. */
export function EditLoanDialog({ loan, accounts, onSaved, onClose }: EditLoanDialogProps) {
  useReturnFocus();
  const [name, setName] = useState(loan.name);
  const [kind, setKind] = useState(loan.kind);
  const [status, setStatus] = useState(loan.status);
  const [accountId, setAccountId] = useState(
    accounts.some((a) => a.id === loan.accountId) ? loan.accountId : (accounts[0]?.id ?? ''),
  );
  const [revolving, setRevolving] = useState(loan.revolving === 1);
  const [principal, setPrincipal] = useState(rupeesField(loan.principalMinor));
  const [apr, setApr] = useState(aprField(loan.interestApr));
  const [tenure, setTenure] = useState(loan.tenureMonths === 0 ? '' : String(loan.tenureMonths));
  const [emi, setEmi] = useState(loan.emiMinor === 0 ? '' : rupeesField(loan.emiMinor));
  const [startDate, setStartDate] = useState(loan.startDate);
  const save = useExclusiveAction();
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => nameRef.current?.focus(), []);
  const ids = {
    name: useId(),
    kind: useId(),
    status: useId(),
    account: useId(),
    principal: useId(),
    apr: useId(),
    tenure: useId(),
    emi: useId(),
    start: useId(),
  };
  // A stored kind outside the list stays selectable, so saving does not change it unasked.
  const kinds = LOAN_KINDS.some((k) => k.value === loan.kind)
    ? LOAN_KINDS
    : [...LOAN_KINDS, { value: loan.kind, label: loan.kind }];

  const submit = () => {
    save.setError('');
    let terms: ReturnType<typeof readLoanEdit>;
    try {
      terms = readLoanEdit({ name, kind, accountId, revolving, principal, apr, tenure, emi, startDate });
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
      footer={
        <>
          <Button disabled={save.busy} onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" type="submit" disabled={save.busy} aria-busy={save.busy}>
            {save.busy ? 'Saving...' : 'Save changes'}
          </Button>
        </>
      }
    >
      <div className="edit-grid">
        <InputField
          label="Name"
          id={ids.name}
          fieldClassName="edit-wide"
          ref={nameRef}
          maxLength={64}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <SelectField
          label="Kind"
          id={ids.kind}
          value={kind}
          onChange={(e) => {
            setKind(e.target.value);
            if (e.target.value === 'credit_card') setRevolving(true);
          }}
        >
          {kinds.map((k) => (
            <option key={k.value} value={k.value}>
              {k.label}
            </option>
          ))}
        </SelectField>
        <SelectField
          label="Status"
          id={ids.status}
          value={status}
          onChange={(e) => setStatus(e.target.value)}
        >
          {LOAN_STATUSES.map((s) => (
            <option key={s.value} value={s.value}>
              {s.label}
            </option>
          ))}
        </SelectField>
        <SelectField
          label="EMI account"
          id={ids.account}
          fieldClassName="edit-wide"
          value={accountId}
          onChange={(e) => setAccountId(e.target.value)}
        >
          {accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {accountLabel(a)}
            </option>
          ))}
        </SelectField>
        <label className="check-row edit-wide">
          <input type="checkbox" checked={revolving} onChange={(e) => setRevolving(e.target.checked)} />
          Revolving (credit card)
        </label>
        <InputField
          label="Principal"
          id={ids.principal}
          className="num"
          inputMode="decimal"
          value={principal}
          onChange={(e) => setPrincipal(amountTyping(e.target.value))}
        />
        <InputField
          label="APR %"
          id={ids.apr}
          className="num"
          inputMode="decimal"
          value={apr}
          onChange={(e) => setApr(aprTyping(e.target.value))}
        />
        {!revolving && (
          <>
            <InputField
              label="Tenure (months)"
              id={ids.tenure}
              className="num"
              inputMode="numeric"
              value={tenure}
              onChange={(e) => setTenure(digitsTyping(e.target.value))}
            />
            <InputField
              label="EMI / payment"
              id={ids.emi}
              className="num"
              inputMode="decimal"
              value={emi}
              onChange={(e) => setEmi(amountTyping(e.target.value))}
            />
          </>
        )}
        <InputField
          label="Start date"
          id={ids.start}
          type="date"
          value={startDate}
          onChange={(e) => setStartDate(e.target.value)}
        />
      </div>
    </FormDialog>
  );
}
