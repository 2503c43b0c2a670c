// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { answerPathDialog } from './answerPathDialog';
import { openFileDialog, pathDialogStore, saveCsvFile, saveFileDialog } from './fileDialogs';

afterEach(() => {
  vi.restoreAllMocks();
  delete window.webkit;
  pathDialogStore.setState({ request: null });
});

describe('saveCsvFile in a plain browser', () => {
  it('asks with the suggested name and a CSV filter, then writes the chosen path', async () => {
    const fetchMock = vi
      .spyOn(globalThis, 'fetch')
      .mockResolvedValue(new Response(JSON.stringify({ ok: null }), { status: 200 }));
    const saving = saveCsvFile('personal-transactions-20260428-0905.csv', 'id\r\n1');
    const request = answerPathDialog('/tmp/out.csv');
    expect(request.kind).toBe('save');
    expect(request.options.defaultPath).toBe('personal-transactions-20260428-0905.csv');
    expect(request.options.filters).toEqual([{ name: 'CSV', extensions: ['csv'] }]);
    await expect(saving).resolves.toBe('/tmp/out.csv');
    expect(fetchMock).toHaveBeenCalledOnce();
    const [url, init] = fetchMock.mock.calls[0] ?? [];
    expect(url).toBe('/ipc/write_text_file');
    expect(JSON.parse(String(init?.body))).toEqual({ path: '/tmp/out.csv', contents: 'id\r\n1' });
  });

  it('writes nothing and raises nothing when cancelled', async () => {
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    const saving = saveCsvFile('x.csv', 'id');
    answerPathDialog(null);
    await expect(saving).resolves.toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('rejects with the back end text, unmapped', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(
      new Response(JSON.stringify({ error: 'could not write file: No such file or directory' }), {
        status: 200,
      }),
    );
    const saving = saveCsvFile('x.csv', 'id');
    answerPathDialog('/nowhere/x.csv');
    await expect(saving).rejects.toThrow(new Error('could not write file: No such file or directory'));
  });
});

describe('file dialogs inside the desktop window', () => {
  function shell(answer: unknown) {
    const messages: Array<{ kind: string; name: string; args: object }> = [];
    window.webkit = {
      messageHandlers: {
        varnel: {
          postMessage: async (message) => {
            messages.push(message);
            return answer;
          },
        },
      },
    };
    return messages;
  }

  it.each([
    ['one file by default', {}, { multiple: false, directory: false }],
    ['several files', { multiple: true }, { multiple: true, directory: false }],
    ['a folder', { directory: true }, { multiple: false, directory: true }],
  ])('the open dialog asks for %s', async (_name, extra, expected) => {
    const messages = shell('/home/you/backup.varnel');
    const filters = [{ name: 'Backup', extensions: ['varnel'] }];
    await expect(openFileDialog({ title: 'Open backup', filters, ...extra })).resolves.toBe(
      '/home/you/backup.varnel',
    );
    expect(messages).toEqual([
      {
        kind: 'shell',
        name: 'open_dialog',
        args: { title: 'Open backup', defaultPath: null, filters, ...expected },
      },
    ]);
  });

  it('the save dialog sends title, default path and filters, and a cancel is null', async () => {
    const messages = shell(null);
    await expect(saveFileDialog({ title: 'Save CSV', defaultPath: 'x.csv' })).resolves.toBeNull();
    expect(messages[0]?.args).toEqual({ title: 'Save CSV', defaultPath: 'x.csv', filters: [] });
  });
});
