// Bank descriptions carry reference numbers and punctuation that change from row to row
// ("UPI/412398/SWIGGY/Bangalore"); what stays is the words. Rules and duplicate matching compare those.

/** Upper-case words of two or more letters, in order: "UPI/412398/SWIGGY/Bangalore" → "UPI SWIGGY BANGALORE". */
export function descriptionKey(text: string | null | undefined): string {
  return (text ?? '')
    .toUpperCase()
    .split(/[^A-Z]+/)
    .filter((w) => w.length >= 2)
    .join(' ');
}

/**
 * Whether two descriptions name the same thing: the same words, one cut short of the other (exports
 * truncate), or at least half of the shorter one's words in common. Two rows without words are
 * alike only when their texts are equal.
 */
export function similarDescriptions(a: string | null | undefined, b: string | null | undefined): boolean {
  const [ka, kb] = [descriptionKey(a), descriptionKey(b)];
  if (ka === '' || kb === '') return ka === kb && (a ?? '').trim() === (b ?? '').trim();
  if (ka === kb || ka.startsWith(kb) || kb.startsWith(ka)) return true;
  const wa = new Set(ka.split(' '));
  const wb = new Set(kb.split(' '));
  let shared = 0;
  for (const w of wa) if (wb.has(w)) shared++;
  return shared * 2 >= Math.min(wa.size, wb.size);
}
