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

/** The page's local-storage entry of the active book, and its text for a given book (or none). */
export const ACTIVE_BOOK_KEY = 'varnel.activeBook';
export const storedActiveBook = (id: string | null): string =>
  JSON.stringify({ state: { activeBookId: id }, version: 1 });

/** The active book the page has stored: its parsed entry, or null when there is none. */
export function readStoredActiveBook(page: Page): Promise<unknown> {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), ACTIVE_BOOK_KEY);
}

/**
 * Opens `path` with the server's token, and waits for the shell. With `activeBook` every load of
 * this page starts with that book stored as active (null: none).
 */
export async function openShell(
  page: Page,
  server: Server,
  path = '/',
  options: { activeBook?: string | null } = {},
): Promise<void> {
  if (options.activeBook !== undefined) {
    await page.addInitScript(([key, text]) => localStorage.setItem(key, text), [
      ACTIVE_BOOK_KEY,
      storedActiveBook(options.activeBook),
    ] as const);
  }
  await page.goto(server.url.replace('/#', `${path}#`));
  await expect(page.getByRole('navigation', { name: 'Main' })).toBeVisible();
}

/** Browser mode's stand-in for the system's file dialog, by its title. */
export const pathDialog = (page: Page, title: string) => page.getByRole('dialog', { name: title });

/** Types `file` into the path dialog titled `title` and confirms it. */
export async function answerPath(page: Page, title: string, file: string): Promise<void> {
  const d = pathDialog(page, title);
  await d.getByRole('textbox').fill(file);
  await d.getByRole('button', { name: title.startsWith('Save') ? 'Save' : 'Open', exact: true }).click();
  await expect(d).toHaveCount(0);
}

export interface SeedTransaction {
  id: string;
  date: string;
  amount: number;
  type: string;
  account: string;
  to?: string | null;
  category?: string | null;
  notes?: string | null;
  tags?: string | null;
  createdAt: number;
  deletedAt?: number | null;
}

/**
 * Writes rows straight into the server's database, the way a test sets the scene. Takes the
 * server or `serverPerFile`'s getter, so it can be made before the server starts.
 */
export function seed(server: Server | (() => Server)) {
  const current = typeof server === 'function' ? server : () => server;
  const sql = (text: string, params: unknown[] = []) => current().call('db_execute', { sql: text, params });
  return {
    sql,
    select: <T>(text: string, params: unknown[] = []) =>
      current().call<T[]>('db_select', { sql: text, params }),
    book: (name: string, createdAt: number) => createBookRow(current(), name, createdAt),
    account: (
      bookId: string,
      id: string,
      name: string,
      kind: string,
      createdAt: number,
      { opening = 0, archived = 0 }: { opening?: number; archived?: number } = {},
    ) =>
      sql(
        `INSERT INTO account (id, book_id, name, kind, opening_balance_minor, currency_code, archived, created_at, updated_at)
         VALUES ($1, $2, $3, $4, $5, 'INR', $6, $7, $7)`,
        [id, bookId, name, kind, opening, archived, createdAt],
      ),
    category: (bookId: string, id: string, name: string, kind: string, color: string | null = null) =>
      sql(
        `INSERT INTO category (id, book_id, name, kind, color, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, 1, 1)`,
        [id, bookId, name, kind, color],
      ),
    transaction: (bookId: string, r: SeedTransaction) =>
      sql(
        `INSERT INTO transaction_ (id, book_id, date, amount_minor, currency_code, type, category_id, account_id,
           transfer_account_id, notes, tags, created_at, updated_at, deleted_at)
         VALUES ($1, $2, $3, $4, 'INR', $5, $6, $7, $8, $9, $10, $11, $11, $12)`,
        [
          r.id,
          bookId,
          r.date,
          r.amount,
          r.type,
          r.category ?? null,
          r.account,
          r.to ?? null,
          r.notes ?? null,
          r.tags ?? null,
          r.createdAt,
          r.deletedAt ?? null,
        ],
      ),
  };
}
