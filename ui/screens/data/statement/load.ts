// The reads a statement import starts from, shaped for the pure matching and rule modules.
import { learnRules, type CategoryRule } from './categoryRules';
import type { Existing } from './duplicates';
import type { DayRange } from './plan';
import { decodeRules, rulesKey } from './savedMapping';
import { listAccountRowsBetween, listCategorisedUses, readSetting } from './statementData';

export interface LoadedRules {
  own: CategoryRule[];
  learned: CategoryRule[];
}

export async function loadRules(bookId: string): Promise<LoadedRules> {
  const [text, uses] = await Promise.all([readSetting(rulesKey(bookId)), listCategorisedUses(bookId)]);
  return { own: decodeRules(text), learned: learnRules(uses) };
}

/** The existing rows of every account in its range, one read per account. */
export async function loadExisting(
  bookId: string,
  ranges: ReadonlyMap<string, DayRange>,
): Promise<Map<string, Existing[]>> {
  const entries = await Promise.all(
    [...ranges].map(
      async ([accountId, r]) =>
        [accountId, await listAccountRowsBetween(bookId, accountId, r.from, r.to)] as const,
    ),
  );
  return new Map(entries);
}
