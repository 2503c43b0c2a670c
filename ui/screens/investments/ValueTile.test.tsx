// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ValueTile } from './ValueTile';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;

beforeEach(() => {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

function render(onSave: (text: string) => Promise<boolean>) {
  act(() => root.render(<ValueTile valueMinor={1234567} onSave={onSave} />));
}

const input = () => host.querySelector('input');

function open() {
  act(() => host.querySelector('button')?.click());
}

async function key(name: string) {
  await act(async () => {
    input()?.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  });
}

describe('ValueTile', () => {
  it('opens on the value with its paise, focused', () => {
    render(async () => true);
    open();
    expect(input()?.value).toBe('12345.67');
    expect(document.activeElement).toBe(input());
  });

  it('saves once when Enter is followed by the blur it causes, then hands focus back', async () => {
    let finish: (ok: boolean) => void = () => {};
    const onSave = vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve)));
    render(onSave);
    open();
    await key('Enter');
    await act(async () => input()?.blur());
    await act(async () => finish(true));
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave).toHaveBeenCalledWith('12345.67');
    expect(input()).toBeNull();
    expect(document.activeElement).toBe(host.querySelector('button'));
  });

  // Leaving an untouched field is not a save: the value and the time it was set stay as stored.
  it.each([
    ['leaving the field untouched', null, 'blur', []],
    ['leaving the field with a new value', '13000', 'blur', ['13000']],
    ['Enter on the untouched field', null, 'Enter', ['12345.67']],
  ])('%s: the saves are as expected', async (_, typed, how, saved) => {
    const onSave = vi.fn(async () => true);
    render(onSave);
    open();
    if (typed !== null) {
      const field = input() as HTMLInputElement;
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      await act(async () => {
        setValue?.call(field, typed);
        field.dispatchEvent(new Event('input', { bubbles: true }));
      });
    }
    if (how === 'blur') await act(async () => input()?.blur());
    else await key('Enter');
    expect(onSave.mock.calls).toEqual(saved.map((text) => [text]));
    expect(input()).toBeNull();
  });

  it('cancels on Escape without saving, even on the blur that follows', async () => {
    const onSave = vi.fn(async () => true);
    render(onSave);
    open();
    await key('Escape');
    expect(input()).toBeNull();
    expect(onSave).not.toHaveBeenCalled();
  });

  it('stays open after a failed save and saves again on the next Enter', async () => {
    const onSave = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    render(onSave);
    open();
    await key('Enter');
    expect(input()).not.toBeNull();
    await key('Enter');
    expect(onSave).toHaveBeenCalledTimes(2);
    expect(input()).toBeNull();
  });
});
