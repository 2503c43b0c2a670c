// The loan table's statements: the only code that reads or writes it. The loans, loan detail and
// To Pay screens read it through here; the overview's sums over loans are its own read.
import { getDb } from '../db';
import { partialUpdate, rowId, softDelete } from '../statements';
import { buildInsert, insert } from './insert';

export interface Loan {
  id: string;
  bookId: string;
  accountId: string;
  name: string;
  kind: string;
  principalMinor: number;
  interestApr: number;
  tenureMonths: number;
  startDate: string;
  emiMinor: number;
  revolving: number;
  currencyCode: string;
  status: string;
  createdAt: number;
  updatedAt: number;
  deletedAt: number | null;
}

/** In the order of every kind selector. */
export const LOAN_KINDS = [
  { value: 'mortgage', label: 'Mortgage' },
  { value: 'auto', label: 'Auto' },
  { value: 'personal', label: 'Personal' },
  { value: 'credit_card', label: 'Credit card' },
  { value: 'other', label: 'Other' },
] as const;

export const LOAN_STATUSES = [
  { value: 'active', label: 'Active' },
  { value: 'closed', label: 'Closed' },
  { value: 'defaulted', label: 'Defaulted' },
] as const;

export const LOAN_COLUMNS = `id, book_id AS bookId, account_id AS accountId, name, kind,
       principal_minor AS principalMinor, interest_apr AS interestApr, tenure_months AS tenureMonths,
       start_date AS startDate, emi_minor AS emiMinor, revolving, currency_code AS currencyCode, status,
       created_at AS createdAt, updated_at AS updatedAt, deleted_at AS deletedAt`;

/** The book's live loans: active ones first, then the rest, each group by name ignoring case. */
export async function listLoans(bookId: string): Promise<Loan[]> {
  const db = await getDb();
  return db.select<Loan>(
    `SELECT ${LOAN_COLUMNS} FROM loan WHERE book_id = $1 AND deleted_at IS NULL
      ORDER BY (status = 'active') DESC, name COLLATE NOCASE ASC`,
    [bookId],
  );
}

/** A live loan by id, in any book; null when there is none. */
export async function getLoan(id: string): Promise<Loan | null> {
  const db = await getDb();
  const [row] = await db.select<Loan>(
    `SELECT ${LOAN_COLUMNS} FROM loan WHERE id = $1 AND deleted_at IS NULL`,
    [id],
  );
  return row ?? null;
}

export type NewLoan = Pick<
  Loan,
  | 'bookId'
  | 'accountId'
  | 'name'
  | 'kind'
  | 'principalMinor'
  | 'interestApr'
  | 'tenureMonths'
  | 'startDate'
  | 'emiMinor'
> &
  Partial<Pick<Loan, 'revolving' | 'currencyCode' | 'status' | 'id'>>;

export async function insertLoan(input: NewLoan): Promise<string> {
  const id = rowId('loan', input.id);
  await insert(
    buildInsert('loan', [
      ['id', id],
      ['book_id', input.bookId],
      ['account_id', input.accountId],
      ['name', input.name],
      ['kind', input.kind],
      ['principal_minor', input.principalMinor],
      ['interest_apr', input.interestApr],
      ['tenure_months', input.tenureMonths],
      ['start_date', input.startDate],
      ['emi_minor', input.emiMinor],
      ['revolving', input.revolving ?? 0],
      ['currency_code', input.currencyCode ?? 'INR'],
      ['status', input.status ?? 'active'],
    ]),
  );
  return id;
}

export interface LoanPatch {
  name?: string;
  kind?: string;
  accountId?: string;
  principalMinor?: number;
  interestApr?: number;
  tenureMonths?: number;
  startDate?: string;
  emiMinor?: number;
  revolving?: number;
  status?: string;
}

/** The fixed order of a loan update's assignments. */
export const LOAN_PATCH_COLUMNS = [
  ['name', 'name'],
  ['kind', 'kind'],
  ['accountId', 'account_id'],
  ['principalMinor', 'principal_minor'],
  ['interestApr', 'interest_apr'],
  ['tenureMonths', 'tenure_months'],
  ['startDate', 'start_date'],
  ['emiMinor', 'emi_minor'],
  ['revolving', 'revolving'],
  ['status', 'status'],
] as const;

export async function updateLoan(id: string, patch: LoanPatch): Promise<void> {
  await partialUpdate('loan', LOAN_PATCH_COLUMNS, id, { ...patch });
}

export async function softDeleteLoan(id: string): Promise<void> {
  await softDelete('loan', id);
}
