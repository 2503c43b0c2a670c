// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useConfirmedDelete, type ConfirmedDelete } from './useConfirmedDelete';
import { useRename, type Rename } from './useRename';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let deleting: ConfirmedDelete<string>;
let renaming: Rename;
const remove = vi.fn<(item: string) => Promise<void>>();
const update = vi.fn<(id: string, name: string) => Promise<void>>();
const after = vi.fn<() => Promise<void>>();
const onError = vi.fn<(text: string) => void>();

function Probe({ reportsToScreen }: { reportsToScreen: boolean }) {
  deleting = useConfirmedDelete(remove, after, reportsToScreen ? onError : undefined);
  renaming = useRename(update, after, onError);
  return null;
}

async function mount(reportsToScreen: boolean) {
  await act(async () => root.render(<Probe reportsToScreen={reportsToScreen} />));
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
});

describe('useConfirmedDelete', () => {
  it.each([
    ['the box speaks for itself', false],
    ['the screen speaks', true],
  ])('deletes the asked item, closes the box, then reloads (%s)', async (_name, reportsToScreen) => {
    await mount(reportsToScreen);
    await act(async () => deleting.ask('row-1'));
    expect(deleting.pending).toBe('row-1');
    await act(async () => deleting.confirm());
    expect(remove).toHaveBeenCalledWith('row-1');
    expect(after).toHaveBeenCalledTimes(1);
    expect(deleting.pending).toBeNull();
  });

  it('without onError keeps the box open with the failure inside it, cleared when asked again', async () => {
    await mount(false);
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

  it('with onError closes the box on a failure and hands the text to the screen', async () => {
    await mount(true);
    remove.mockRejectedValueOnce(new Error('disk I/O error'));
    await act(async () => deleting.ask('row-1'));
    await act(async () => deleting.confirm());
    expect(deleting.pending).toBeNull();
    expect(deleting.error).toBe('');
    expect(onError).toHaveBeenCalledWith('disk I/O error');
    expect(after).not.toHaveBeenCalled();
  });
});

describe('useRename', () => {
  it('closes the field and reloads after a save', async () => {
    await mount(false);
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
    await mount(false);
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
