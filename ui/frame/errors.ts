// The few database texts a user cannot act on are replaced by sentences they can; every other
// text (including the back end's own messages) reaches the screen as written.
const FRIENDLY: ReadonlyArray<[needles: string[], sentence: string]> = [
  [
    ['foreign key constraint failed'],
    'This is linked to something that no longer exists. Pick or create a book first, then try again.',
  ],
  [['unique constraint failed'], 'That already exists. Use a different name or value.'],
  [['not null constraint failed'], 'A required field is missing. Fill in every field and try again.'],
  [
    ['no such table', 'no such column'],
    'The app is still setting up its database. Restart the app and try again.',
  ],
  [['database is locked'], 'The database is busy. Wait a moment and try again.'],
];

export function friendlyError(text: string): string {
  const lower = text.toLowerCase();
  for (const [needles, sentence] of FRIENDLY) {
    if (needles.some((n) => lower.includes(n))) return sentence;
  }
  return text;
}

/** The text of a caught failure: an error's message, or the thrown value as text. */
export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
