// Screenshots of the update banner and the App updates card as the desktop window shows them.
// A stand-in for the window's message handler forwards commands to varnel-web and answers the
// updater facilities itself (an offer of 0.2.0; an install that stops at 40%).
//   VARNEL_WEB=build/varnel-web npx playwright test --config e2e/tools/tools.config.ts updates-screenshots
import { test, type Page } from '@playwright/test';
import { makeDataDir, removeDataDir, setUpPortable, startServer } from '../harness';

function fakeShell(page: Page, mode: 'installed' | 'portable') {
  return page.addInitScript((storageMode) => {
    const send = async (path: string, args: object) => {
      const token = sessionStorage.getItem('varnel.token') ?? '';
      const r = await fetch(path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: JSON.stringify(args),
      });
      const body = (await r.json()) as { ok?: unknown; error?: string };
      if (typeof body.error === 'string') throw new Error(body.error);
      return body.ok ?? null;
    };
    const event = (detail: object) => window.dispatchEvent(new CustomEvent('varnel-update', { detail }));
    const shell: Record<string, () => unknown> = {
      app_version: () => '0.1.8',
      update_check: () => ({
        version: '0.2.0',
        notes: 'Faster month switching on the Overview.\nCSV import keeps your column mapping.',
        date: '2026-12-15',
      }),
      update_install: () => {
        event({ event: 'Started', contentLength: 1000 });
        event({ event: 'Progress', chunkLength: 400 });
        return new Promise(() => undefined);
      },
    };
    (window as unknown as { webkit: object }).webkit = {
      messageHandlers: {
        varnel: {
          async postMessage(m: { kind: string; name: string; args: object }) {
            if (m.kind === 'shell') {
              const answer = shell[m.name];
              if (!answer) throw new Error(`Facility ${m.name} not found`);
              return answer();
            }
            const result = await send(`/ipc/${m.name}`, m.args);
            return m.name === 'db_status' ? { ...(result as object), mode: storageMode } : result;
          },
        },
      },
    };
  }, mode);
}

for (const mode of ['installed', 'portable'] as const) {
  test(`updates (${mode})`, async ({ page }) => {
    const dataDir = makeDataDir();
    const server = await startServer(dataDir);
    try {
      await setUpPortable(server);
      await page.setViewportSize({ width: 1280, height: 800 });
      // The token is kept once from the address, then the stand-in takes over.
      await page.goto(server.url.replace('/#', '/settings#'));
      await page.waitForSelector('nav');
      await fakeShell(page, mode);
      await page.reload();
      await page.getByRole('heading', { name: 'App updates' }).waitFor();
      await page.getByRole('status').waitFor();
      const card = page.locator('.app-updates');
      await card.scrollIntoViewIfNeeded();
      await page.screenshot({ path: `test-results/tools/updates-${mode}-idle.png` });
      await page.getByRole('button', { name: 'Check for updates' }).click();
      await page.getByText('Version 0.2.0 is available.').waitFor();
      await page.screenshot({ path: `test-results/tools/updates-${mode}-available.png` });
      if (mode === 'installed') {
        await page.getByRole('button', { name: 'Download and install' }).click();
        await page.getByText('Downloading... 40%').waitFor();
        await page.getByRole('button', { name: 'Install now' }).click();
        await page.getByText('Updating to 0.2.0... 40%').waitFor();
        await page.screenshot({ path: `test-results/tools/updates-${mode}-downloading.png` });
      }
    } finally {
      await server.stop();
      removeDataDir(dataDir);
    }
  });
}
