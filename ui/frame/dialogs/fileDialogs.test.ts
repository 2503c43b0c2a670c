// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pathDialogStore, saveCsvFile } from './fileDialogs';

afterEach(() => {
  vi.restoreAllMocks();
  pathDialogStore.setState({ request: null });
});

function answerPathDialog(path: string | null) {
  const request = pathDialogStore.getState().request;
  if (!request) throw new Error('no path dialog open');
  request.resolve(path);
  return request;
}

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
