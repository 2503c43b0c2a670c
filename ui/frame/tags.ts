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
