// The loans screens' rules as pure functions: what the fields let through while typing, the
// checks of each form in their order, a month's EMI window, and the figures of the detail page.
import { formatYmd, lastDayOfMonth, monthLabel } from '../../frame/dates';
import { emiRefusal } from '../../frame/loanSchedule';
import { parseMoneyInput, readAmount, type Read } from '../../frame/money';
import { pagesFor } from '../../frame/paging/pageOf';
import type { Account } from '../../frame/tables/account';
import { LOAN_KINDS, type Loan } from '../../frame/tables/loan';

/** APR fields keep digits and the first ".". */
export function aprTyping(text: string): string {
  const kept = text.replace(/[^\d.]/g, '');
  const dot = kept.indexOf('.');
  return dot < 0 ? kept : kept.slice(0, dot + 1) + kept.slice(dot + 1).replace(/\./g, '');
}

export const kindLabel = (kind: string): string | undefined =>
  LOAN_KINDS.find((k) => k.value === kind)?.label;

/** "8.50 %". */
export const aprText = (apr: number): string => `${Number(apr).toFixed(2)} %`;

/** A whole number above 0, or null. */
function positiveWhole(text: string): number | null {
  const n = Number(text);
  return text.trim() !== '' && Number.isInteger(n) && n > 0 ? n : null;
}

function readApr(text: string): number {
  const apr = Number(text.trim() === '' ? '0' : text);
  if (!Number.isFinite(apr) || apr < 0) throw new Error(`APR must be a non-negative number; got "${text}".`);
  return apr;
}

export interface LoanTermsForm {
  name: string;
  kind: string;
  accountId: string;
  revolving: boolean;
  principal: string;
  apr: string;
  tenure: string;
  emi: string;
  startDate: string;
}

export type LoanTerms = Pick<
  Loan,
  | 'name'
  | 'kind'
  | 'accountId'
  | 'principalMinor'
  | 'interestApr'
  | 'tenureMonths'
  | 'startDate'
  | 'emiMinor'
  | 'revolving'
>;

/** The stored terms; throws when a fixed-tenure loan's EMI cannot repay it. */
function terms(
  form: LoanTermsForm,
  principalMinor: number,
  apr: number,
  tenure: number,
  emi: number,
): LoanTerms {
  if (!form.revolving) {
    const refusal = emiRefusal({ principalMinor, aprPct: apr, tenureMonths: tenure, emiMinor: emi });
    if (refusal !== null) throw new Error(refusal);
  }
  return {
    name: form.name.trim(),
    kind: form.kind,
    accountId: form.accountId,
    principalMinor,
    interestApr: apr,
    tenureMonths: form.revolving ? 0 : tenure,
    startDate: form.startDate,
    emiMinor: form.revolving ? 0 : emi,
    revolving: form.revolving ? 1 : 0,
  };
}

/**
 * The add form's checks in their order, the EMI's power to repay the loan last. Null for a blank name (the form does nothing); throws
 * the first failed check's message.
 */
export function readNewLoan(form: LoanTermsForm): LoanTerms | null {
  if (!form.name.trim()) return null;
  if (!form.accountId) throw new Error('Pick an account for the EMI auto-debit.');
  const principal = parseMoneyInput(form.principal);
  const emi = parseMoneyInput(form.emi);
  const apr = readApr(form.apr);
  let tenure = 0;
  if (!form.revolving) {
    const whole = positiveWhole(form.tenure);
    if (whole === null) throw new Error(`Tenure (months) must be a positive integer; got "${form.tenure}".`);
    tenure = whole;
  }
  if (principal <= 0) throw new Error('Principal must be greater than zero.');
  if (!form.revolving && emi <= 0) throw new Error('EMI must be greater than zero for non-revolving loans.');
  return terms(form, principal, apr, tenure, emi);
}

/** The edit dialog's checks in their order, the EMI's power to repay the loan last; throws the first failed check's message. */
export function readLoanEdit(form: LoanTermsForm): LoanTerms {
  if (!form.name.trim()) throw new Error('Name cannot be empty.');
  const principal = parseMoneyInput(form.principal);
  if (principal <= 0) throw new Error('Principal must be greater than zero.');
  let emi = 0;
  let tenure = 0;
  if (!form.revolving) {
    emi = parseMoneyInput(form.emi);
    if (emi <= 0) throw new Error('EMI must be greater than zero for fixed-tenure loans.');
    const whole = positiveWhole(form.tenure);
    if (whole === null) throw new Error(`Tenure must be a positive integer; got "${form.tenure}".`);
    tenure = whole;
  }
  const apr = readApr(form.apr);
  return terms(form, principal, apr, tenure, emi);
}

/**
 * An amount as the edit dialog prefills it: whole rupees, with the paise kept when there are
 * any, so saving an untouched field never changes the stored amount.
 */
export function rupeesField(minor: number): string {
  return minor % 100 === 0 ? (minor / 100).toFixed(0) : (minor / 100).toFixed(2);
}

/** The APR as prefilled: two decimals, more only when the stored rate has them. */
export function aprField(apr: number): string {
  const two = Number(apr).toFixed(2);
  return Number(two) === Number(apr) ? two : String(apr);
}

export interface EmiMonth {
  first: string;
  last: string;
  /** "March 2025". */
  label: string;
}

/** The local calendar month of `now`: its first and last day and its label. */
export function emiMonth(now: Date = new Date()): EmiMonth {
  const year = now.getFullYear();
  const month = now.getMonth() + 1;
  return {
    first: formatYmd(year, month, 1),
    last: formatYmd(year, month, lastDayOfMonth(year, month)),
    label: monthLabel(year, month),
  };
}

export interface Prepayment {
  extraMinor: number;
  atPeriod: number;
}

/** The simulator's checks in their order, for a schedule of `n` rows; the first failed one's message. */
export function readPrepayment(extra: string, period: string, n: number): Read<Prepayment> {
  const extraMinor = readAmount(extra, {
    blank: 'Enter an extra-payment amount.',
    sign: 'positive',
    refusal: `Extra payment must be a positive number; got "${extra}".`,
  });
  if (!extraMinor.ok) return extraMinor;
  const at = Number(period);
  if (period.trim() === '' || !Number.isInteger(at) || at < 1 || at > n)
    return { ok: false, reason: `Period must be a whole number from 1 to ${n}.` };
  return { ok: true, value: { extraMinor: extraMinor.value, atPeriod: at } };
}

import type { ScheduleRow } from '../../frame/loanSchedule';

export const SCHEDULE_PAGE_SIZE = 12;

/** How many schedule pages `n` rows fill (at least one). */
export const pageCount = (n: number): number => pagesFor(n, SCHEDULE_PAGE_SIZE);

export type PeriodStatus = 'paid' | 'final' | 'upcoming';

export function periodStatus(row: ScheduleRow, paidCount: number): PeriodStatus {
  if (row.period <= paidCount) return 'paid';
  return row.finalPeriod ? 'final' : 'upcoming';
}

/**
 * The accounts the edit dialog offers and the one it starts on: the live accounts, plus the
 * loan's own account when it is archived (marked so), so saving never moves the loan unasked.
 */
export function accountsForEdit<A extends Pick<Account, 'id' | 'name' | 'archived'>>(
  accounts: ReadonlyArray<A>,
  stored: string,
): { choices: A[]; accountId: string } {
  const choices = accounts
    .filter((a) => a.archived === 0 || a.id === stored)
    .map((a) => (a.archived === 0 ? a : { ...a, name: `${a.name} (archived)` }));
  const accountId = choices.some((a) => a.id === stored) ? stored : (choices[0]?.id ?? '');
  return { choices, accountId };
}
