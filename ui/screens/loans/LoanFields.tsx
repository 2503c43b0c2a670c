import { useId, type ReactNode, type Ref } from 'react';
import type { Account } from '../../frame/tables/account';
import { AccountOptions, InputField, SelectField } from '../../frame/elements';
import { amountTyping, digitsTyping } from '../../frame/money';
import { aprTyping, type LoanTermsForm } from './rules';

export interface LoanFieldsProps {
  form: LoanTermsForm;
  set(patch: Partial<LoanTermsForm>): void;
  /** The accounts offered for the EMI. */
  accounts: ReadonlyArray<Account>;
  kinds: ReadonlyArray<{ value: string; label: string }>;
  /**
   * The add form: an empty account choice, the short tenure label, and the kind and the
   * revolving box empty tenure and EMI; editing keeps what the loan had.
   */
  adding?: boolean;
  nameRef?: Ref<HTMLInputElement>;
  /** Fields shown after the kind. */
  children?: ReactNode;
}

const NO_SCHEDULE = { tenure: '', emi: '' };

/** A loan's terms: name, kind, EMI account, revolving, principal, APR, tenure, EMI and start date. */
export function LoanFields({
  form,
  set,
  accounts,
  kinds,
  adding = false,
  nameRef,
  children,
}: LoanFieldsProps) {
  const ids = {
    name: useId(),
    kind: useId(),
    account: useId(),
    principal: useId(),
    apr: useId(),
    tenure: useId(),
    emi: useId(),
    start: useId(),
  };
  const chooseKind = (kind: string) => {
    const card = kind === 'credit_card';
    if (adding) set({ kind, revolving: card, ...(card ? NO_SCHEDULE : {}) });
    else set(card ? { kind, revolving: true } : { kind });
  };
  const toggleRevolving = (on: boolean) => set({ revolving: on, ...(on && adding ? NO_SCHEDULE : {}) });

  return (
    <>
      <InputField
        label="Name"
        id={ids.name}
        fieldClassName="field-grow"
        ref={nameRef}
        placeholder={adding ? 'e.g. Home loan' : undefined}
        maxLength={64}
        value={form.name}
        onChange={(e) => set({ name: e.target.value })}
      />
      <SelectField label="Kind" id={ids.kind} value={form.kind} onChange={(e) => chooseKind(e.target.value)}>
        {kinds.map((k) => (
          <option key={k.value} value={k.value}>
            {k.label}
          </option>
        ))}
      </SelectField>
      {children}
      <SelectField
        label="EMI account"
        id={ids.account}
        fieldClassName="field-grow"
        value={form.accountId}
        onChange={(e) => set({ accountId: e.target.value })}
      >
        <AccountOptions accounts={accounts} empty={adding ? 'Pick account…' : undefined} />
      </SelectField>
      <label className="check-row loan-check">
        <input type="checkbox" checked={form.revolving} onChange={(e) => toggleRevolving(e.target.checked)} />
        Revolving (credit card)
      </label>
      <InputField
        label="Principal"
        id={ids.principal}
        className="num"
        inputMode="decimal"
        value={form.principal}
        onChange={(e) => set({ principal: amountTyping(e.target.value) })}
      />
      <InputField
        label="APR %"
        id={ids.apr}
        fieldClassName="field-short"
        className="num"
        inputMode="decimal"
        value={form.apr}
        onChange={(e) => set({ apr: aprTyping(e.target.value) })}
      />
      {!form.revolving && (
        <>
          <InputField
            label={adding ? 'Tenure mo' : 'Tenure (months)'}
            id={ids.tenure}
            fieldClassName="field-short"
            className="num"
            inputMode="numeric"
            value={form.tenure}
            onChange={(e) => set({ tenure: digitsTyping(e.target.value) })}
          />
          <InputField
            label="EMI / payment"
            id={ids.emi}
            className="num"
            inputMode="decimal"
            value={form.emi}
            onChange={(e) => set({ emi: amountTyping(e.target.value) })}
          />
        </>
      )}
      <InputField
        label="Start date"
        id={ids.start}
        type="date"
        value={form.startDate}
        onChange={(e) => set({ startDate: e.target.value })}
      />
    </>
  );
}
