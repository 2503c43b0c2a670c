import { describe, expect, it } from 'vitest';
import { friendlyError } from './errors';

describe('friendlyError', () => {
  it.each([
    [
      'FOREIGN KEY constraint failed',
      'This is linked to something that no longer exists. Pick or create a book first, then try again.',
    ],
    ['UNIQUE constraint failed: book.id', 'That already exists. Use a different name or value.'],
    [
      'NOT NULL constraint failed: account.name',
      'A required field is missing. Fill in every field and try again.',
    ],
    ['no such table: loan', 'The app is still setting up its database. Restart the app and try again.'],
    ['no such column: foo', 'The app is still setting up its database. Restart the app and try again.'],
    ['database is locked', 'The database is busy. Wait a moment and try again.'],
    // The first match wins when a text holds two of the situations.
    ['UNIQUE constraint failed; database is locked', 'That already exists. Use a different name or value.'],
    ['disk I/O error', 'disk I/O error'],
    ['Wrong passphrase. Could not unlock this data.', 'Wrong passphrase. Could not unlock this data.'],
  ])('%j reads %j', (text, expected) => {
    expect(friendlyError(text)).toBe(expected);
  });
});
