import AxeBuilder from '@axe-core/playwright';
import { expect, type Page } from '@playwright/test';

// The bar every screen is held to: no axe violation of impact "serious" or "critical".
const BLOCKING = new Set(['serious', 'critical']);

/** Runs axe on the page as it stands and fails with one readable line per blocking violation. */
export async function expectAccessible(page: Page, where: string): Promise<void> {
  const { violations } = await new AxeBuilder({ page }).analyze();
  const blocking = violations
    .filter((v) => BLOCKING.has(v.impact ?? ''))
    .map((v) => `${where}: ${v.id} (${v.impact}) at ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  expect(blocking).toEqual([]);
}
