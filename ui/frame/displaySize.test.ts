// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { applyDisplaySize, chooseDisplaySize, DISPLAY_SIZE_KEY, readDisplaySize } from './displaySize';

beforeEach(() => {
  localStorage.clear();
  document.documentElement.style.removeProperty('zoom');
});

describe('display size', () => {
  it.each([
    [null, 'default'],
    ['huge', 'default'],
    ['Large', 'default'],
    ['compact', 'compact'],
    ['larger', 'larger'],
  ])('stored %j reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem(DISPLAY_SIZE_KEY, stored);
    expect(readDisplaySize()).toBe(expected);
  });

  it('stores a choice and applies its zoom at once', () => {
    chooseDisplaySize('larger');
    expect(localStorage.getItem(DISPLAY_SIZE_KEY)).toBe('larger');
    expect(document.documentElement.style.getPropertyValue('zoom')).toBe('1.25');
    applyDisplaySize('compact');
    expect(document.documentElement.style.getPropertyValue('zoom')).toBe('0.9');
  });
});
