// The reads a statement import starts from, shaped for the pure matching and rule modules.
import { accountSign } from '../../../frame/tables/transaction';
import { learnRules, type CategoryRule } from './categoryRules';
import type { Existing } from './duplicates';
import type { DayRange } from './plan';
import { decodeRules, rulesKey } from './savedMapping';
import { readSetting } from '../../../frame/tables/schemaMeta';
import { listAccountRowsBetween, listCategorisedUses, type AccountRow } from './statementData';

export interface LoadedRules {
  own: CategoryRule[];
  learned: CategoryRule[];
}

export async function loadRules(bookId: string): Promise<LoadedRules> {
  const [text, uses] = await Promise.all([readSetting(rulesKey(bookId)), listCategorisedUses(bookId)]);
  return { own: decodeRules(text), learned: learnRules(uses) };
}

/** What a row moved the account by: its own sign rule, or + for a transfer into the account. */
export function asExisting(row: AccountRow, accountId: string): Existing {
  const signedMinor = row.accountId === accountId ? accountSign(row.type) * row.amountMinor : row.amountMinor;
  return { id: row.id, date: row.date, notes: row.notes, signedMinor };
}

/** The existing rows of every account in its range, one read per account. */
export async function loadExisting(
  bookId: string,
  ranges: ReadonlyMap<string, DayRange>,
): Promise<Map<string, Existing[]>> {
  const entries = await Promise.all(
    [...ranges].map(async ([accountId, r]) => {
      const rows = await listAccountRowsBetween(bookId, accountId, r.from, r.to);
      return [accountId, rows.map((row) => asExisting(row, accountId))] as const;
    }),
  );
  return new Map(entries);
}
