// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const calls: Array<{ name: string; args: unknown }> = [];
const answers = new Map<string, Array<() => Promise<unknown>>>();
vi.mock('./commands', () => ({
  invokeCommand: (name: string, args: unknown = {}) => {
    calls.push({ name, args });
    const next = answers.get(name)?.shift();
    return next ? next() : Promise.reject(new Error(`unexpected ${name}`));
  },
}));

const { BootGate } = await import('./BootGate');
const { askFirstStatus } = await import('./firstStatus');
const { storageModeStore } = await import('./stores');
type FirstStatus = import('./firstStatus').FirstStatus;

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const status = (over: object) => async () => ({
  mode: 'portable',
  locked: false,
  needsSetup: false,
  remembered: false,
  ...over,
});

let root: Root;
let container: HTMLDivElement;

beforeEach(() => {
  calls.length = 0;
  answers.clear();
  storageModeStore.setState({ mode: undefined });
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

// The lock screen's code arrives on its own: let the gate finish drawing before looking.
const settle = async () => {
  for (let i = 0; i < 200 && container.querySelector('.splash'); i++)
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
};

const draw = async (firstStatus?: FirstStatus) => {
  await act(async () =>
    root.render(
      <BootGate firstStatus={firstStatus}>
        <p>the shell</p>
      </BootGate>,
    ),
  );
  await settle();
};

describe('boot gate', () => {
  it('opens as installed and unlocked when the status cannot be read', async () => {
    answers.set('db_status', [() => Promise.reject(new Error('Command db_status not found'))]);
    await draw();
    expect(container.textContent).toBe('the shell');
    expect(storageModeStore.getState().mode).toBe('installed');
  });

  it('mounts nothing behind the lock, then checks again after the lock screen succeeds', async () => {
    answers.set('db_status', [status({ locked: true, needsSetup: false }), status({ locked: false })]);
    answers.set('db_unlock', [async () => null]);
    await draw();
    expect(container.textContent).not.toContain('the shell');
    expect(container.querySelector('h1')?.textContent).toBe('Unlock Varnel');
    expect(storageModeStore.getState().mode).toBe('portable');

    const input = container.querySelector<HTMLInputElement>('input[type="password"]');
    const remember = container.querySelector<HTMLInputElement>('input[type="checkbox"]');
    await act(async () => {
      // React listens for the native setter's input event.
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      setValue?.call(input, 'my passphrase');
      input?.dispatchEvent(new Event('input', { bubbles: true }));
      remember?.click();
    });
    await act(async () => {
      container.querySelector('form')?.requestSubmit();
    });
    await settle();
    expect(calls.map((c) => c.name)).toEqual(['db_status', 'db_unlock', 'db_status']);
    expect(calls[1]?.args).toEqual({ passphrase: 'my passphrase', remember: false });
    expect(container.textContent).toBe('the shell');
  });

  it('shows the setup flavour when the folder needs a passphrase', async () => {
    answers.set('db_status', [status({ locked: true, needsSetup: true })]);
    await draw();
    expect(container.querySelector('h1')?.textContent).toBe('Set a master passphrase');
    expect(container.querySelectorAll('input[type="password"]')).toHaveLength(2);
  });

  it('draws the shell at once, with no splash and no second call, when the status came in first', async () => {
    answers.set('db_status', [status({ locked: false, mode: 'installed' })]);
    const first = askFirstStatus();
    await first.answer;
    act(() =>
      root.render(
        <BootGate firstStatus={first}>
          <p>the shell</p>
        </BootGate>,
      ),
    );
    expect(container.textContent).toBe('the shell');
    expect(storageModeStore.getState().mode).toBe('installed');
    expect(calls.map((c) => c.name)).toEqual(['db_status']);
  });

  it('waits on the status asked before drawing, behind the splash, without asking again', async () => {
    let answer: (value: unknown) => void = () => undefined;
    answers.set('db_status', [() => new Promise((resolve) => (answer = resolve))]);
    const first = askFirstStatus();
    await draw(first);
    expect(container.querySelector('.splash')).not.toBeNull();
    await act(async () => answer(await status({ locked: true })()));
    await settle();
    expect(container.querySelector('h1')?.textContent).toBe('Unlock Varnel');
    expect(calls.map((c) => c.name)).toEqual(['db_status']);
  });

  it('opens as installed when the status asked first fails', async () => {
    answers.set('db_status', [() => Promise.reject(new Error('Varnel is not running.'))]);
    const first = askFirstStatus();
    await expect(first.answer).resolves.toMatchObject({ mode: 'installed', locked: false });
    await draw(first);
    expect(container.textContent).toBe('the shell');
    expect(storageModeStore.getState().mode).toBe('installed');
  });
});
