import { describe, expect, it } from 'vitest';
import { backupFileName, backupPassphraseProblem, importNameSuffix } from './backup';

describe('backup texts', () => {
  const at = new Date(2026, 0, 5, 9, 7);
  it('proposes a file name from the local date and time', () => {
    expect(backupFileName(at)).toBe('varnel-backup-20260105-0907.varnelbackup');
  });
  it('tags imported books with the local day and month', () => {
    expect(importNameSuffix(at)).toBe(' (imported 05/01)');
  });
});

describe('backupPassphraseProblem', () => {
  it.each([
    ['seven characters', '1234567', '1234567', 'Use a passphrase of at least 8 characters.'],
    ['eight characters, confirmed', '12345678', '12345678', ''],
    ['a different confirmation', '12345678', '12345679', "The two passphrases don't match."],
    // Four characters outside the basic plane are eight UTF-16 code units: the page lets them by.
    ['four astral characters', '𝟘𝟙𝟚𝟛', '𝟘𝟙𝟚𝟛', ''],
    ['three astral characters', '𝟘𝟙𝟚', '𝟘𝟙𝟚', 'Use a passphrase of at least 8 characters.'],
  ])('%s', (_name, passphrase, confirmation, problem) => {
    expect(backupPassphraseProblem(passphrase, confirmation)).toBe(problem);
  });
});
