import { expect, test, type Page } from '@playwright/test';
// Starts varnel-web (the binary named by VARNEL_WEB) on a free loopback port with its own
// temporary data folder, and talks to it the way the page does.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface Server {
  /** The printed address, token fragment included. */
  url: string;
  origin: string;
  port: number;
  token: string;
  dataDir: string;
  /** Calls a command as the page does; resolves to its value or rejects with its error text. */
  call<T = unknown>(command: string, args?: object): Promise<T>;
  stop(): Promise<void>;
}

const LINE = /^Varnel is running at (http:\/\/127\.0\.0\.1:(\d+))\/#token=([0-9a-f]{64})$/m;

function binary(): string {
  const path = process.env.VARNEL_WEB;
  if (!path) throw new Error('Set VARNEL_WEB to the varnel-web binary (the Makefile does).');
  return path;
}

/** A fresh data folder (portable mode) with HOME and XDG folders of its own. */
export function makeDataDir(): string {
  return mkdtempSync(join(tmpdir(), 'varnel-e2e-'));
}

export function removeDataDir(dir: string): void {
  rmSync(dir, { recursive: true, force: true });
}

export async function startServer(dataDir: string, port = 0): Promise<Server> {
  const child: ChildProcess = spawn(binary(), ['--port', String(port), '--no-open'], {
    env: {
      PATH: process.env.PATH ?? '/usr/bin:/bin',
      VARNEL_DATA_DIR: join(dataDir, 'data'),
      HOME: join(dataDir, 'home'),
      XDG_DATA_HOME: join(dataDir, 'xdg-data'),
      XDG_CONFIG_HOME: join(dataDir, 'xdg-config'),
      // No credential store is reachable: nothing a test does lands in a real keyring.
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent',
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr?.on('data', (d: Buffer) => (stderr += d.toString()));

  const match = await new Promise<RegExpExecArray>((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`varnel-web did not start in time. ${stderr}`)), 15_000);
    child.stdout?.on('data', (d: Buffer) => {
      out += d.toString();
      const m = LINE.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`varnel-web exited with ${code}: ${stderr}`));
    });
  });
  const [line, origin = '', portText = '', token = ''] = match;

  const call = async <T>(command: string, args: object = {}): Promise<T> => {
    const res = await fetch(`${origin}/ipc/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify(args),
    });
    const body = (await res.json()) as { ok?: T; error?: string };
    if (body.error !== undefined) throw new Error(body.error);
    return body.ok as T;
  };

  const stop = () =>
    new Promise<void>((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });

  return {
    url: line.slice('Varnel is running at '.length),
    origin,
    port: Number(portText),
    token,
    dataDir,
    call,
    stop,
  };
}

/** Sets the passphrase through the command, for files that test what lies behind the lock. */
export async function setUpPortable(server: Server, passphrase = 'correct horse battery'): Promise<void> {
  await server.call('db_setup_portable', { passphrase, remember: false });
}

export async function createBookRow(server: Server, name: string, createdAt: number): Promise<string> {
  const id = `book_e2e${createdAt}`;
  await server.call('db_execute', {
    sql: 'INSERT INTO book (id, name, kind, base_currency, created_at, updated_at, deleted_at) VALUES ($1, $2, $3, $4, $5, $5, NULL)',
    params: [id, name, 'personal', 'INR', createdAt],
  });
  return id;
}

/**
 * One server for the whole spec file, started before its first test and stopped (its folder
 * removed) after its last. With `unlocked` the passphrase is set first, so the page opens on the
 * shell. The returned getter gives the current server.
 */
export function serverPerFile(options: { unlocked?: boolean } = {}): {
  server(): Server;
  restart(): Promise<Server>;
} {
  let dataDir = '';
  let current: Server | undefined;
  test.beforeAll(async () => {
    dataDir = makeDataDir();
    current = await startServer(dataDir);
    if (options.unlocked) await setUpPortable(current);
  });
  test.afterAll(async () => {
    await current?.stop();
    if (dataDir) removeDataDir(dataDir);
  });
  const server = () => {
    if (!current) throw new Error('the server has not started');
    return current;
  };
  return {
    server,
    // Same data folder and port, so the page's origin and its local storage stay.
    async restart() {
      const { port } = server();
      await server().stop();
      current = await startServer(dataDir, port);
      return current;
    },
  };
}

/** Opens `path` with the server's token, and waits for the shell. */
export async function openShell(page: Page, server: Server, path = '/'): Promise<void> {
  await page.goto(server.url.replace('/#', `${path}#`));
  await expect(page.getByRole('navigation', { name: 'Main' })).toBeVisible();
}
