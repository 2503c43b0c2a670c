// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useConfirmBoxDelete, type ConfirmBoxDelete } from './useConfirmBoxDelete';
import { useConfirmedDelete, type ConfirmedDelete } from './useConfirmedDelete';
import { useRename, type Rename } from './useRename';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let deleting: ConfirmedDelete<string>;
let boxDeleting: ConfirmBoxDelete<string>;
let renaming: Rename;
const remove = vi.fn<(item: string) => Promise<void>>();
const update = vi.fn<(id: string, name: string) => Promise<void>>();
const after = vi.fn<() => Promise<void>>();
const onError = vi.fn<(text: string) => void>();

const QUESTION = 'Delete this row?';

function Probe() {
  deleting = useConfirmedDelete(remove, after);
  boxDeleting = useConfirmBoxDelete(QUESTION, remove, after, onError);
  renaming = useRename(update, after, onError);
  return null;
}

async function mount() {
  await act(async () => root.render(<Probe />));
}

beforeEach(() => {
  root = createRoot(document.createElement('div'));
  for (const fn of [remove, update, after, onError]) fn.mockReset();
  remove.mockResolvedValue();
  update.mockResolvedValue();
  after.mockResolvedValue();
});

afterEach(() => {
  act(() => root.unmount());
  vi.unstubAllGlobals();
});

describe('useConfirmedDelete', () => {
  it('deletes the asked item, closes the dialog, then reloads', async () => {
    await mount();
    await act(async () => deleting.ask('row-1'));
    expect(deleting.pending).toBe('row-1');
    await act(async () => deleting.confirm());
    expect(remove).toHaveBeenCalledWith('row-1');
    expect(after).toHaveBeenCalledTimes(1);
    expect(deleting.pending).toBeNull();
  });

  it('keeps the dialog open with the failure inside it, cleared when asked again', async () => {
    await mount();
    remove.mockRejectedValueOnce(new Error('database is locked'));
    await act(async () => deleting.ask('row-1'));
    await act(async () => deleting.confirm());
    expect(deleting.pending).toBe('row-1');
    expect(deleting.error).toBe('database is locked');
    expect(after).not.toHaveBeenCalled();
    await act(async () => deleting.cancel());
    await act(async () => deleting.ask('row-2'));
    expect(deleting.error).toBe('');
  });
});

describe('useConfirmBoxDelete', () => {
  it.each([
    ['"no" deletes nothing', false, [], 0],
    ['"yes" deletes the asked item, then reloads', true, [['row-1']], 1],
  ] as const)('asks the platform box its question; %s', async (_name, answer, removed, reloads) => {
    const confirmBox = vi.fn(() => answer);
    vi.stubGlobal('confirm', confirmBox);
    await mount();
    await act(async () => boxDeleting.ask('row-1'));
    expect(confirmBox).toHaveBeenCalledWith(QUESTION);
    expect(remove.mock.calls).toEqual(removed);
    expect(after).toHaveBeenCalledTimes(reloads);
  });

  it('hands a failure to the screen and does not reload', async () => {
    vi.stubGlobal('confirm', () => true);
    remove.mockRejectedValueOnce(new Error('disk I/O error'));
    await mount();
    await act(async () => boxDeleting.ask('row-1'));
    expect(onError).toHaveBeenCalledWith('disk I/O error');
    expect(after).not.toHaveBeenCalled();
    expect(boxDeleting.busy).toBe(false);
  });

  it('while a delete runs, a second ask neither asks nor deletes', async () => {
    const confirmBox = vi.fn(() => true);
    vi.stubGlobal('confirm', confirmBox);
    let finish = () => {};
    remove.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    await mount();
    await act(async () => boxDeleting.ask('row-1'));
    expect(boxDeleting.busy).toBe(true);
    await act(async () => boxDeleting.ask('row-2'));
    expect(confirmBox).toHaveBeenCalledTimes(1);
    expect(remove).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    expect(boxDeleting.busy).toBe(false);
    expect(after).toHaveBeenCalledTimes(1);
  });
});

describe('useRename', () => {
  it('closes the field and reloads after a save', async () => {
    await mount();
    await act(async () => renaming.start('acc_1'));
    expect(renaming.renamingId).toBe('acc_1');
    let saved = false;
    await act(async () => {
      saved = await renaming.save('acc_1', 'Salary');
    });
    expect(saved).toBe(true);
    expect(update).toHaveBeenCalledWith('acc_1', 'Salary');
    expect(after).toHaveBeenCalledTimes(1);
    expect(renaming.renamingId).toBeNull();
  });

  it('keeps the field open and hands the failure to the screen', async () => {
    await mount();
    update.mockRejectedValueOnce(new Error('UNIQUE constraint failed: account.name'));
    await act(async () => renaming.start('acc_1'));
    let saved = true;
    await act(async () => {
      saved = await renaming.save('acc_1', 'Salary');
    });
    expect(saved).toBe(false);
    expect(onError).toHaveBeenCalledWith('UNIQUE constraint failed: account.name');
    expect(renaming.renamingId).toBe('acc_1');
    expect(after).not.toHaveBeenCalled();
  });
});
