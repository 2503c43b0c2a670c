import { describe, expect, it } from 'vitest';
import { lockScreenCheck } from './LockScreen';

describe('lock screen checks', () => {
  it.each([
    ['setup: nine characters', true, '123456789', '123456789', 'Use at least 10 characters.'],
    [
      'setup: ten characters, other confirmation',
      true,
      '1234567890',
      '1234567891',
      'The two passphrases do not match.',
    ],
    ['setup: the length check comes first', true, 'short', 'other', 'Use at least 10 characters.'],
    ['setup: ten characters outside the basic plane', true, '😀'.repeat(10), '😀'.repeat(10), null],
    ['setup: nine such characters', true, '😀'.repeat(9), '😀'.repeat(9), 'Use at least 10 characters.'],
    ['setup: ten matching characters', true, '1234567890', '1234567890', null],
    ['unlock: empty', false, '', '', 'Enter your passphrase.'],
    ['unlock: anything typed', false, 'x', '', null],
  ])('%s', (_name, setup, passphrase, confirmation, expected) => {
    expect(lockScreenCheck(setup, passphrase, confirmation)).toBe(expected);
  });
});
