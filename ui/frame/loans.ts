// The loan rows and their listing, shared by the screens that read loans (loans, to pay,
// overview). Writes to the loan table stay in the loans screen's data module.
import { getDb } from './db';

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
