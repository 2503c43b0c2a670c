// The page side of the desktop program's self-updater: check, install with progress, restart.
import { callFacility } from '../commands';
import { isInsideShell } from '../transport';

export { isInsideShell };

/** A newer build the updater found; `version` is also the handle the shell installs by. */
export interface UpdateOffer {
  version: string;
  notes: string | null;
  date: string | null;
}

export const UNREACHABLE_TEXT =
  "Couldn't reach the update server. Check your connection and try again later.";

const NO_UPDATE_WORDS = ['release json', '404', 'not found', 'no such', 'could not fetch'];
const NETWORK_WORDS = ['fetch', 'network', 'timed out', 'connection', 'dns'];

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/**
 * What a failed check means: null when the text says no release is published (not an error),
 * otherwise the text to show. The no-update words are tested first.
 */
export function classifyCheckFailure(message: string): string | null {
  const text = message.toLowerCase();
  if (NO_UPDATE_WORDS.some((w) => text.includes(w))) return null;
  if (NETWORK_WORDS.some((w) => text.includes(w))) return UNREACHABLE_TEXT;
  return message;
}

/** The application's version, or "" when it cannot be read. */
export async function appVersion(): Promise<string> {
  try {
    const v = await callFacility<unknown>('app_version');
    return typeof v === 'string' ? v : '';
  } catch {
    return '';
  }
}

/** Nothing when there is no update, else the offer; rejects with the classified text. */
export async function checkForUpdate(): Promise<UpdateOffer | null> {
  let found: unknown;
  try {
    found = await callFacility<unknown>('update_check');
  } catch (e) {
    const shown = classifyCheckFailure(messageOf(e));
    if (shown === null) return null;
    throw new Error(shown);
  }
  if (found === null || typeof found !== 'object') return null;
  const o = found as Record<string, unknown>;
  if (typeof o.version !== 'string') return null;
  return {
    version: o.version,
    notes: typeof o.notes === 'string' ? o.notes : null,
    date: typeof o.date === 'string' ? o.date : null,
  };
}

export type DownloadEvent =
  | { event: 'Started'; contentLength?: number | null }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

/**
 * Turns the updater's events into fractions: Started gives the length (0 when unknown), each
 * Progress adds its chunk and reports count ÷ length when the length is known, Finished gives 1.
 */
export function progressTracker(report: (fraction: number) => void): (e: DownloadEvent) => void {
  let length = 0;
  let count = 0;
  return (e) => {
    if (e.event === 'Started') {
      length = typeof e.contentLength === 'number' && e.contentLength > 0 ? e.contentLength : 0;
      count = 0;
    } else if (e.event === 'Progress') {
      count += e.chunkLength;
      if (length > 0) report(Math.min(1, count / length));
    } else {
      report(1);
    }
  };
}

/** A fraction as the whole percentage the screens show. */
export function percentOf(fraction: number): number {
  return Math.round(fraction * 100);
}

/** The shell's download events arrive as "varnel-update" DOM events. */
export const UPDATE_EVENT = 'varnel-update';

/** Downloads, verifies and installs the offered build, reporting progress from 0 to 1. */
export async function installUpdate(
  offer: UpdateOffer,
  onProgress: (fraction: number) => void,
): Promise<void> {
  const track = progressTracker(onProgress);
  const listener = (e: Event) => track((e as CustomEvent<DownloadEvent>).detail);
  window.addEventListener(UPDATE_EVENT, listener);
  try {
    await callFacility('update_install', { version: offer.version });
    // The shell only answers after the download has finished.
    onProgress(1);
  } finally {
    window.removeEventListener(UPDATE_EVENT, listener);
  }
}

/** Restarts the program (the installed update is what starts). */
export async function restartApp(): Promise<void> {
  await callFacility('restart');
}

/** Opens the portable download location in the default browser. */
export async function openPortableDownload(): Promise<void> {
  await callFacility('update_open_portable');
}
