// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { callCommand, invokeCommand } from './commands';
import { captureToken } from './transport';

const reply = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

afterEach(() => {
  vi.restoreAllMocks();
  delete window.webkit;
});

describe('browser mode', () => {
  beforeEach(() => {
    sessionStorage.clear();
    window.history.replaceState(null, '', '/settings#token=abc123');
  });

  it('takes the token out of the address and sends it with each command', async () => {
    captureToken();
    expect(window.location.hash).toBe('');
    expect(window.location.pathname).toBe('/settings');
    const fetchMock = vi.spyOn(globalThis, 'fetch').mockResolvedValue(reply({ ok: [{ n: 1 }] }));
    await expect(callCommand('db_select', { sql: 'SELECT 1 AS n', params: [] })).resolves.toEqual([{ n: 1 }]);
    const [url, init] = fetchMock.mock.calls[0] ?? [];
    expect(url).toBe('/ipc/db_select');
    expect(new Headers(init?.headers).get('Authorization')).toBe('Bearer abc123');
  });

  it('passes back-end texts unchanged through callCommand and maps them through invokeCommand', async () => {
    vi.spyOn(globalThis, 'fetch').mockImplementation(async () => reply({ error: 'database is locked' }));
    await expect(callCommand('db_select')).rejects.toThrow(new Error('database is locked'));
    await expect(invokeCommand('db_select')).rejects.toThrow(
      new Error('The database is busy. Wait a moment and try again.'),
    );
  });

  it('explains a refused token', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('', { status: 401 }));
    await expect(callCommand('db_status')).rejects.toThrow(/not connected to Varnel/);
  });

  it('answers null for a command with nothing to return', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(reply({ ok: null }));
    await expect(callCommand('db_forget_on_this_machine')).resolves.toBeNull();
  });
});

describe('inside the desktop window', () => {
  it('posts to the message handler and normalises a rejection to its text', async () => {
    const postMessage = vi
      .fn()
      .mockResolvedValueOnce({ mode: 'portable' })
      .mockRejectedValueOnce('FOREIGN KEY constraint failed');
    window.webkit = { messageHandlers: { varnel: { postMessage } } };
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    await expect(callCommand('db_status')).resolves.toEqual({ mode: 'portable' });
    expect(postMessage).toHaveBeenCalledWith({ kind: 'command', name: 'db_status', args: {} });
    await expect(invokeCommand('db_execute', { sql: 'x', params: [] })).rejects.toThrow(
      new Error(
        'This is linked to something that no longer exists. Pick or create a book first, then try again.',
      ),
    );
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
