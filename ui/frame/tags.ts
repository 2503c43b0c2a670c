// A transaction's `tags` field is free text; ";" separates tags. One rule splits it everywhere
// (chips, the tag filter, suggestions, reports by tag) so a tag means the same thing on every screen.

/** The tags of a `tags` field: split on ";", trimmed, empties dropped, each tag once (case ignored, first spelling kept). */
export function splitTags(text: string | null | undefined): string[] {
  if (!text) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const part of text.split(';')) {
    const tag = part.trim();
    const key = tagKey(tag);
    if (tag === '' || seen.has(key)) continue;
    seen.add(key);
    out.push(tag);
  }
  return out;
}

/** What two spellings of one tag share. */
export function tagKey(tag: string): string {
  return tag.trim().toLocaleLowerCase('en');
}

/**
 * The tags of a `tags` field keyed as the back end keys them: `keys` is the SQL function
 * `varnel_tag_keys` of the same field (one key per ";"-part, in place), the rule the transaction
 * filter's `varnel_has_tag` compares by. Each tag once per key, its first spelling kept; a part
 * whose key is empty is no tag. Without keys (or with keys that do not line up) the page's own
 * `tagKey` stands in.
 */
export function keyedTags(
  text: string | null | undefined,
  keys: string | null | undefined,
): Array<{ tag: string; key: string }> {
  if (!text) return [];
  const parts = text.split(';');
  const keyList = keys?.split(';');
  const byBackEnd = keyList !== undefined && keyList.length === parts.length;
  const seen = new Set<string>();
  const out: Array<{ tag: string; key: string }> = [];
  parts.forEach((part, i) => {
    const tag = part.trim();
    const key = byBackEnd ? (keyList[i] ?? '') : tagKey(tag);
    if (tag === '' || key === '' || seen.has(key)) return;
    seen.add(key);
    out.push({ tag, key });
  });
  return out;
}
