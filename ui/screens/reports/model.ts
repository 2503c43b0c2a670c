// The reports' arithmetic: sums read by category, month and tag turned into the rows the screen
// shows. Pure; amounts are integer paise. Transfers never reach here: the reads leave them out.
import { categoryHomes } from '../../frame/categoryHomes';
import { halfUpPercent } from '../../frame/percent';
import { keyedTags } from '../../frame/tags';

/** A category as the reports need it; deleted ones are kept so their rows still have a name. */
export interface ReportCategory {
  id: string;
  name: string;
  parentId: string | null;
  deleted: boolean;
}

/** One read row: the sum and count of one type's rows in one category (null: none). */
export interface CategorySum {
  type: string;
  categoryId: string | null;
  totalMinor: number;
  count: number;
}

export interface CategoryLine {
  /** null for "Uncategorised". */
  categoryId: string | null;
  name: string;
  totalMinor: number;
  count: number;
  /** Whole percent of the report's total. */
  share: number;
}

export interface CategoryGroup extends CategoryLine {
  /** Child categories with rows of their own, by amount; the parent's own rows are not a line. */
  children: CategoryLine[];
}

export interface CategoryReport {
  groups: CategoryGroup[];
  totalMinor: number;
  count: number;
}

export const UNCATEGORISED = 'Uncategorised';

const byAmount = <T extends { totalMinor: number; name: string }>(a: T, b: T) =>
  b.totalMinor - a.totalMinor || a.name.localeCompare(b.name, 'en', { sensitivity: 'base' });

function nameOf(id: string, byId: ReadonlyMap<string, ReportCategory>): string {
  const category = byId.get(id);
  if (!category) return UNCATEGORISED;
  return category.deleted ? `${category.name} (deleted)` : category.name;
}

/**
 * One type's rows by top-level category, each child category's rows counted in its parent and
 * listed under it; rows without a category, or with one the book no longer has, are
 * "Uncategorised". Sorted by amount, largest first; shares are of the whole.
 */
export function categoryReport(
  sums: readonly CategorySum[],
  type: string,
  categories: readonly ReportCategory[],
): CategoryReport {
  const byId = new Map(categories.map((c) => [c.id, c]));
  // The Budgets screen's rule: a deleted sub-category stays in its live parent, a child of a
  // deleted parent stands alone.
  const homes = categoryHomes(categories);
  const groups = new Map<string, { own: CategoryLine; children: Map<string, CategoryLine> }>();
  let totalMinor = 0;
  let count = 0;
  for (const sum of sums) {
    if (sum.type !== type || (sum.totalMinor === 0 && sum.count === 0)) continue;
    totalMinor += sum.totalMinor;
    count += sum.count;
    const known = sum.categoryId !== null && byId.has(sum.categoryId) ? sum.categoryId : null;
    const top = known === null ? null : (homes.get(known) ?? known);
    const key = top ?? '';
    let group = groups.get(key);
    if (!group) {
      const name = top === null ? UNCATEGORISED : nameOf(top, byId);
      group = { own: { categoryId: top, name, totalMinor: 0, count: 0, share: 0 }, children: new Map() };
      groups.set(key, group);
    }
    group.own.totalMinor += sum.totalMinor;
    group.own.count += sum.count;
    if (known !== null && known !== top) {
      const child = group.children.get(known) ?? {
        categoryId: known,
        name: nameOf(known, byId),
        totalMinor: 0,
        count: 0,
        share: 0,
      };
      child.totalMinor += sum.totalMinor;
      child.count += sum.count;
      group.children.set(known, child);
    }
  }
  const withShare = <T extends CategoryLine>(line: T): T => ({
    ...line,
    share: halfUpPercent(line.totalMinor, totalMinor),
  });
  const out = [...groups.values()].map(({ own, children }) => ({
    ...withShare(own),
    children: [...children.values()].map(withShare).sort(byAmount),
  }));
  return { groups: out.sort(byAmount), totalMinor, count };
}

/** The sum and count of one type over all categories. */
export function typeTotal(sums: readonly CategorySum[], type: string): { totalMinor: number; count: number } {
  let totalMinor = 0;
  let count = 0;
  for (const sum of sums) {
    if (sum.type !== type) continue;
    totalMinor += sum.totalMinor;
    count += sum.count;
  }
  return { totalMinor, count };
}

// ---- by month ----

export interface MonthSums {
  yearMonth: string;
  incomeMinor: number;
  expenseMinor: number;
  investmentOutMinor: number;
  investmentInMinor: number;
}

export interface MonthLine extends MonthSums {
  netMinor: number;
  /** "55.0%", "−20.0%", or "—" when there was no income. */
  savingsRate: string;
}

/** Net saved as the Overview counts it: money in less money out; transfers count nowhere. */
export function netSaved(m: Omit<MonthSums, 'yearMonth'>): number {
  return m.incomeMinor - m.expenseMinor - m.investmentOutMinor + m.investmentInMinor;
}

/** `net` ÷ `income` as a percent with one decimal, halves away from zero; "—" without income. */
export function savingsRate(netMinor: number, incomeMinor: number): string {
  if (incomeMinor <= 0) return '—';
  // Tenths of a percent in integers, so 55.05 % is not at the mercy of binary fractions.
  const n = BigInt(Math.trunc(netMinor));
  const d = BigInt(Math.trunc(incomeMinor));
  const negative = n < 0n;
  const abs = negative ? -n : n;
  const tenths = (2000n * abs + d) / (2n * d);
  const text = `${tenths / 10n}.${tenths % 10n}`;
  return `${negative && tenths > 0n ? '\u2212' : ''}${text}%`;
}

/** One line per month of the period in order, months without rows at zero, and their total. */
export function monthReport(
  rows: readonly MonthSums[],
  months: readonly string[],
): { lines: MonthLine[]; total: MonthLine } {
  const byMonth = new Map(rows.map((r) => [r.yearMonth, r]));
  const line = (sums: MonthSums): MonthLine => {
    const netMinor = netSaved(sums);
    return { ...sums, netMinor, savingsRate: savingsRate(netMinor, sums.incomeMinor) };
  };
  const lines = months.map((yearMonth) => {
    const row = byMonth.get(yearMonth);
    return line({
      yearMonth,
      incomeMinor: row?.incomeMinor ?? 0,
      expenseMinor: row?.expenseMinor ?? 0,
      investmentOutMinor: row?.investmentOutMinor ?? 0,
      investmentInMinor: row?.investmentInMinor ?? 0,
    });
  });
  const sum = (pick: (m: MonthSums) => number) => lines.reduce((acc, m) => acc + pick(m), 0);
  const total = line({
    yearMonth: '',
    incomeMinor: sum((m) => m.incomeMinor),
    expenseMinor: sum((m) => m.expenseMinor),
    investmentOutMinor: sum((m) => m.investmentOutMinor),
    investmentInMinor: sum((m) => m.investmentInMinor),
  });
  return { lines, total };
}

/** The part of a month that lies in the period: its own first and last day, cut to the range. */
export function monthWithin(
  yearMonth: string,
  range: { from: string; to: string },
): { from: string; to: string } {
  const [y, m] = yearMonth.split('-').map(Number) as [number, number];
  const first = `${yearMonth}-01`;
  const last = `${yearMonth}-${String(new Date(y, m, 0).getDate()).padStart(2, '0')}`;
  return { from: first < range.from ? range.from : first, to: last > range.to ? range.to : last };
}

// ---- by tag ----

/** One read row: spending rows sharing one `tags` text. */
export interface TagsSum {
  tags: string | null;
  /** The back end's key of each tag of `tags` (`varnel_tag_keys`), the drill-down's rule. */
  tagKeys?: string | null;
  totalMinor: number;
  count: number;
  /** When the first of these rows was written: the spelling a tag keeps is its first one. */
  firstAt?: number;
}

export interface TagLine {
  tag: string;
  totalMinor: number;
  count: number;
}

export interface TagReport {
  lines: TagLine[];
  /** Spending with no tag at all. */
  untagged: { totalMinor: number; count: number };
  /** Rows that count under more than one tag. */
  multiTagged: number;
}

/**
 * Spending by each tag of the rows' `tags` field, tags told apart by the back end's keys (so a
 * line's figure is what its drill-down finds); a row with several tags counts in full under each,
 * so the lines may add up to more than the spending. A tag's spelling is its first one written.
 */
export function tagReport(sums: readonly TagsSum[]): TagReport {
  const lines = new Map<string, TagLine>();
  const untagged = { totalMinor: 0, count: 0 };
  let multiTagged = 0;
  const inWritingOrder = [...sums].sort((a, b) => (a.firstAt ?? 0) - (b.firstAt ?? 0));
  for (const sum of inWritingOrder) {
    const tags = keyedTags(sum.tags, sum.tagKeys);
    if (tags.length === 0) {
      untagged.totalMinor += sum.totalMinor;
      untagged.count += sum.count;
      continue;
    }
    if (tags.length > 1) multiTagged += sum.count;
    for (const { tag, key } of tags) {
      const line = lines.get(key) ?? { tag, totalMinor: 0, count: 0 };
      line.totalMinor += sum.totalMinor;
      line.count += sum.count;
      lines.set(key, line);
    }
  }
  const sorted = [...lines.values()].sort(
    (a, b) => b.totalMinor - a.totalMinor || a.tag.localeCompare(b.tag, 'en', { sensitivity: 'base' }),
  );
  return { lines: sorted, untagged, multiTagged };
}
