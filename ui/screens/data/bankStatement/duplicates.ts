// Which statement rows are already in the book: same account, same signed amount, a day apart at
// most, and a similar description. Each existing transaction answers for one row only, so a
// statement that really holds two equal coffees on one day keeps the second when the book has one.
import { similarDescriptions } from './description';

export interface Existing {
  id: string;
  date: string;
  /** What the transaction moved this account by, in paise: + in, − out. */
  signedMinor: number;
  notes: string | null;
}

export interface Incoming {
  date: string;
  signedMinor: number;
  notes: string | null;
}

const DAY_MS = 86_400_000;

function dayNumber(date: string): number {
  const t = Date.parse(`${date}T00:00:00Z`);
  return Number.isNaN(t) ? Number.NaN : Math.round(t / DAY_MS);
}

/** "YYYY-MM-DD" moved by `days`; dates that are not real days come back unchanged. */
export function shiftDate(date: string, days: number): string {
  const n = dayNumber(date);
  return Number.isNaN(n) ? date : new Date((n + days) * DAY_MS).toISOString().slice(0, 10);
}

/**
 * For every incoming row, the existing transaction it repeats, or null. Rows are matched in order;
 * among several candidates the nearest day wins, then the earliest listed.
 */
export function findDuplicates(
  incoming: ReadonlyArray<Incoming>,
  existing: ReadonlyArray<Existing>,
): (Existing | null)[] {
  const byAmount = new Map<number, { row: Existing; day: number }[]>();
  for (const row of existing) {
    const list = byAmount.get(row.signedMinor);
    const entry = { row, day: dayNumber(row.date) };
    if (list) list.push(entry);
    else byAmount.set(row.signedMinor, [entry]);
  }
  const used = new Set<string>();
  return incoming.map((row) => {
    const day = dayNumber(row.date);
    let best: Existing | null = null;
    let bestGap = 2;
    for (const c of byAmount.get(row.signedMinor) ?? []) {
      if (used.has(c.row.id)) continue;
      const gap = Math.abs(c.day - day);
      const sameText = c.row.date === row.date;
      const within = Number.isNaN(gap) ? sameText : gap <= 1;
      const g = Number.isNaN(gap) ? 0 : gap;
      if (within && g < bestGap && similarDescriptions(row.notes, c.row.notes)) {
        best = c.row;
        bestGap = g;
      }
    }
    if (best) used.add(best.id);
    return best;
  });
}
