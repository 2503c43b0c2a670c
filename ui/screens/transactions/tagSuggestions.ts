// What the form's Tags field suggests while typing: the book's tags that start with the tag being
// typed (the text after the last ";"), each offered as the whole field with that tag completed.
import { splitTags, tagKey } from '../../frame/tags';

/** At most this many suggestions at once. */
export const TAG_SUGGESTION_LIMIT = 12;

/** Whole-field texts to offer for the typed text, from the book's tags (most used first). */
export function tagSuggestions(typed: string, bookTags: ReadonlyArray<string>): string[] {
  const cut = typed.lastIndexOf(';');
  const before = cut === -1 ? '' : typed.slice(0, cut + 1);
  const partial = tagKey(typed.slice(cut + 1));
  const present = new Set(splitTags(before).map(tagKey));
  const head = before === '' ? '' : `${before.trimEnd()} `;
  const out: string[] = [];
  for (const tag of bookTags) {
    const key = tagKey(tag);
    if (present.has(key) || !key.startsWith(partial) || key === partial) continue;
    out.push(`${head}${tag}`);
    if (out.length === TAG_SUGGESTION_LIMIT) break;
  }
  return out;
}
