// The loan table's statements. The list read and the row type live in the frame, because the
// To Pay and Overview screens read loans too; the writes stay here.
import { getDb } from '../../frame/db';
import { LOAN_COLUMNS, LOAN_KINDS, LOAN_STATUSES, listLoans, type Loan } from '../../frame/loans';
import { partialUpdate, rowId, softDelete } from '../../frame/statements';

export { LOAN_COLUMNS, LOAN_KINDS, LOAN_STATUSES, listLoans, type Loan };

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
  const now = Date.now();
  const db = await getDb();
  await db.execute(
    `INSERT INTO loan (id, book_id, account_id, name, kind, principal_minor, interest_apr, tenure_months,
                       start_date, emi_minor, revolving, currency_code, status, created_at, updated_at, deleted_at)
     VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, NULL)`,
    [
      id,
      input.bookId,
      input.accountId,
      input.name,
      input.kind,
      input.principalMinor,
      input.interestApr,
      input.tenureMonths,
      input.startDate,
      input.emiMinor,
      input.revolving ?? 0,
      input.currencyCode ?? 'INR',
      input.status ?? 'active',
      now,
      now,
    ],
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
