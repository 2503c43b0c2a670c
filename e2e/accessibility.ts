import axe from 'axe-core';
import { expect, type Page } from '@playwright/test';

// The bar every screen is held to: no axe violation of impact "serious" or "critical".
const BLOCKING = new Set(['serious', 'critical']);

type Violation = { id: string; impact: string | null; targets: string[] };

/**
 * Runs axe on the page as it stands and fails with one readable line per blocking violation.
 * axe is put into a page once and kept there for later checks of the same page: its 650 KB
 * script, evaluated anew for every check, cost more than the checks themselves.
 */
export async function expectAccessible(page: Page, where: string): Promise<void> {
  // A part still loading is dimmed on purpose and says so (aria-busy): check it once it is drawn.
  await expect(page.locator('[aria-busy="true"]')).toHaveCount(0);
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axe.source);
  const violations: Violation[] = await page.evaluate(async () => {
    const { axe: inPage } = window as unknown as { axe: typeof axe };
    const results = await inPage.run(document, { resultTypes: ['violations'] });
    return results.violations.map((v) => ({
      id: v.id,
      impact: v.impact ?? null,
      targets: v.nodes.map((n) => n.target.join(' ')),
    }));
  });
  const blocking = violations
    .filter((v) => BLOCKING.has(v.impact ?? ''))
    .map((v) => `${where}: ${v.id} (${v.impact}) at ${v.targets.join(', ')}`);
  expect(blocking).toEqual([]);
}
