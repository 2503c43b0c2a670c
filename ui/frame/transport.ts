// How the page reaches the back end. Inside the desktop window a script message handler answers
// each message with a Promise; in a plain browser the loopback server answers POST requests that
// carry the per-start token from the address fragment.

type Json = unknown;

interface MessageHandler {
  postMessage(message: { kind: 'command' | 'shell'; name: string; args: object }): Promise<Json>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { varnel?: MessageHandler } };
  }
}

const TOKEN_KEY = 'varnel.token';

function desktopHandler(): MessageHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.varnel;
}

/** True inside the desktop window, false in a plain browser. */
export function isInsideShell(): boolean {
  return desktopHandler() !== undefined;
}

/**
 * Takes the token out of the address fragment (once per start), keeps it for this tab and
 * removes it from the visible address so it does not end up in history or on screen.
 */
export function captureToken(): void {
  const match = /(?:^#|&)token=([0-9a-fA-F]+)/.exec(window.location.hash);
  if (!match?.[1]) return;
  sessionStorage.setItem(TOKEN_KEY, match[1]);
  const { pathname, search } = window.location;
  window.history.replaceState(window.history.state, '', pathname + search);
}

function httpStatusText(status: number): string {
  if (status === 401)
    return 'This page is not connected to Varnel. Open it again from the address Varnel printed when it started.';
  if (status === 403) return 'Varnel refused this request from an unexpected address.';
  if (status === 413) return 'The request is too large.';
  return `Varnel did not answer as expected (HTTP ${status}).`;
}

async function postToServer(path: string, args: object): Promise<Json> {
  let response: Response;
  try {
    response = await fetch(path, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${sessionStorage.getItem(TOKEN_KEY) ?? ''}`,
      },
      body: JSON.stringify(args),
    });
  } catch {
    throw new Error('Varnel is not running. Start it again, then reload this page.');
  }
  if (!response.ok) throw new Error(httpStatusText(response.status));
  const body = (await response.json()) as { ok?: Json; error?: string };
  if (typeof body.error === 'string') throw new Error(body.error);
  return body.ok ?? null;
}

async function postToShell(kind: 'command' | 'shell', name: string, args: object): Promise<Json> {
  const handler = desktopHandler();
  if (!handler) throw new Error('Not inside the desktop window');
  try {
    return await handler.postMessage({ kind, name, args });
  } catch (e) {
    throw new Error(e instanceof Error ? e.message : String(e));
  }
}

/** One named command; rejects with the back end's error text. */
export function sendCommand(name: string, args: object): Promise<Json> {
  return isInsideShell()
    ? postToShell('command', name, args)
    : postToServer(`/ipc/${encodeURIComponent(name)}`, args);
}

/** One shell facility (version, open_url, dialogs, restart). */
export function sendFacility(name: string, args: object): Promise<Json> {
  return isInsideShell()
    ? postToShell('shell', name, args)
    : postToServer(`/shell/${encodeURIComponent(name)}`, args);
}
