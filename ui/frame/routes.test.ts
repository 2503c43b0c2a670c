import { describe, expect, it } from 'vitest';
import { isCurrentPath, showsSettingsBackLink } from './routes';

describe('navigation highlighting', () => {
  it.each([
    ['/loans', '/loans', true],
    ['/loans/abc', '/loans', true],
    ['/loansx', '/loans', false],
    ['/overview', '/loans', false],
    ['/topay', '/to', false],
  ])('%s with link %s is current: %s', (path, target, current) => {
    expect(isCurrentPath(path, target)).toBe(current);
  });
});

describe('settings back link', () => {
  it.each([
    ['/settings/books', true],
    ['/settings/data', true],
    ['/settings', false],
    ['/settingsx', false],
    ['/overview', false],
  ])('%s shows it: %s', (path, shown) => {
    expect(showsSettingsBackLink(path)).toBe(shown);
  });
});
