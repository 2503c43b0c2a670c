// What a CSV import does with each valid record, decided for the whole file at once from the
// stored state of its ids, exactly as writing the records one after another in file order would:
// a live id is skipped, a deleted one restored, an absent one inserted, and once written an id is
// live, so a later record with the same id is skipped. An id held by a row of another book is
// that book's: the record comes in as a new row under a new id, and the other row is not touched.
import type { BookRowState } from '../../frame/tables/transaction';

export type ImportAction = 'skip' | 'restore' | 'insert' | 'renew';

/** `states` holds the stored ids (an id not in it is absent); one action per record, in order. */
export function planImport(
  records: ReadonlyArray<{ id?: string }>,
  states: ReadonlyMap<string, BookRowState>,
): ImportAction[] {
  const now = new Map(states);
  return records.map(({ id }) => {
    if (!id) return 'insert';
    const state = now.get(id) ?? 'absent';
    if (state === 'elsewhere') return 'renew';
    now.set(id, 'live');
    if (state === 'live') return 'skip';
    return state === 'deleted' ? 'restore' : 'insert';
  });
}

/** The distinct ids the records carry, for one read of their states. */
export function importIds(records: ReadonlyArray<{ id?: string }>): string[] {
  return [...new Set(records.flatMap((r) => (r.id ? [r.id] : [])))];
}
