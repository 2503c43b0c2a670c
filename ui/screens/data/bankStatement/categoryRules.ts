// A description finds its category through rules: the user's own ("SWIGGY" → Food, "NEFT * SALARY"
// → Salary, "*" standing for any text) first, then what the book has learned from the user's
// earlier categorised transactions with the same description.
import { descriptionKey } from './description';

export interface CategoryRule {
  /** Words to find in the description, in order; "*" or "…" between them for any text. */
  pattern: string;
  categoryId: string;
}

export interface CategorisedUse {
  notes: string;
  categoryId: string;
  uses: number;
  /** The latest day the pair was used; breaks a tie in favour of the recent habit. */
  lastDate: string;
}

/** One learned rule per description: the category used most often for it. */
export function learnRules(uses: ReadonlyArray<CategorisedUse>): CategoryRule[] {
  const tally = new Map<string, Map<string, { uses: number; lastDate: string }>>();
  for (const u of uses) {
    const key = descriptionKey(u.notes);
    if (key === '') continue;
    const byCategory = tally.get(key) ?? new Map<string, { uses: number; lastDate: string }>();
    tally.set(key, byCategory);
    const t = byCategory.get(u.categoryId) ?? { uses: 0, lastDate: '' };
    byCategory.set(u.categoryId, {
      uses: t.uses + u.uses,
      lastDate: u.lastDate > t.lastDate ? u.lastDate : t.lastDate,
    });
  }
  const rules: CategoryRule[] = [];
  for (const [key, byCategory] of tally) {
    let best: { id: string; uses: number; lastDate: string } | null = null;
    for (const [id, t] of byCategory) {
      if (!best || t.uses > best.uses || (t.uses === best.uses && t.lastDate > best.lastDate)) {
        best = { id, ...t };
      }
    }
    if (best) rules.push({ pattern: key, categoryId: best.id });
  }
  return rules.sort((a, b) => a.pattern.localeCompare(b.pattern));
}

function patternParts(pattern: string): string[] {
  return pattern
    .split(/\*|…|\.\.\./)
    .map(descriptionKey)
    .filter((p) => p !== '');
}

function wordsAt(key: string, part: string, from: number): number {
  // Whole words only: "ATM" must not match inside "BATMAN".
  let at = key.indexOf(part, from);
  while (at >= 0) {
    const before = at === 0 || key[at - 1] === ' ';
    const after = at + part.length === key.length || key[at + part.length] === ' ';
    if (before && after) return at + part.length;
    at = key.indexOf(part, at + 1);
  }
  return -1;
}

/** Whether the rule's words all appear in the description, in order. A rule without words matches nothing. */
export function ruleMatches(pattern: string, description: string | null | undefined): boolean {
  const parts = patternParts(pattern);
  if (parts.length === 0) return false;
  const key = descriptionKey(description);
  let from = 0;
  for (const part of parts) {
    from = wordsAt(key, part, from);
    if (from < 0) return false;
  }
  return true;
}

export interface RuleBook {
  own: ReadonlyArray<CategoryRule>;
  learned: ReadonlyMap<string, string>;
}

export function ruleBook(own: ReadonlyArray<CategoryRule>, learned: ReadonlyArray<CategoryRule>): RuleBook {
  return { own, learned: new Map(learned.map((r) => [r.pattern, r.categoryId])) };
}

/**
 * The rule a description takes: among the user's own, the one with the most words (the most
 * particular); else the learned rule of exactly this description; else none.
 */
export function ruleFor(book: RuleBook, description: string | null | undefined): CategoryRule | null {
  let best: CategoryRule | null = null;
  let bestLength = -1;
  for (const rule of book.own) {
    const length = patternParts(rule.pattern).join(' ').length;
    if (length > bestLength && ruleMatches(rule.pattern, description)) {
      best = rule;
      bestLength = length;
    }
  }
  if (best) return best;
  const key = descriptionKey(description);
  const learned = key === '' ? undefined : book.learned.get(key);
  return learned ? { pattern: key, categoryId: learned } : null;
}
