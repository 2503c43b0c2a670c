import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { COLOUR_TOKENS } from './tokens';

describe('colour tokens', () => {
  it('are defined in tokens.css with the same values', () => {
    const css = readFileSync(new URL('./tokens.css', import.meta.url), 'utf8');
    const defined = new Map(
      [...css.matchAll(/--([a-z0-9-]+):\s*(#[0-9a-fA-F]{6});/g)].map((m) => [m[1], m[2]]),
    );
    for (const [token, value] of COLOUR_TOKENS) {
      expect(defined.get(token)?.toUpperCase(), token).toBe(value);
    }
    expect(COLOUR_TOKENS).toHaveLength(24);
  });
});
