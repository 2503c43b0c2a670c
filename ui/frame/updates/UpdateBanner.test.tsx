// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const callFacility = vi.fn();
const inside = { value: true };
vi.mock('../commands', () => ({ callFacility }));
vi.mock('../transport', () => ({ isInsideShell: () => inside.value }));

const { UpdateBanner } = await import('./UpdateBanner');
const { storageModeStore } = await import('../stores');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

async function mount() {
  container = document.createElement('div');
  root = createRoot(container);
  await act(async () => root.render(<UpdateBanner />));
}

function buttons() {
  return [...container.querySelectorAll('button')].map((b) => b.textContent);
}

async function click(label: string) {
  const button = [...container.querySelectorAll('button')].find((b) => b.textContent === label);
  if (!button) throw new Error(`no button ${label}`);
  await act(async () => button.click());
}

/** Answers facilities by name; install sends the given events first. */
function shell(answers: Record<string, () => unknown>) {
  callFacility.mockImplementation(async (name: string) => {
    const answer = answers[name];
    if (!answer) throw new Error(`Facility ${name} not found`);
    return answer();
  });
}

const send = (detail: object) => window.dispatchEvent(new CustomEvent('varnel-update', { detail }));

beforeEach(() => {
  inside.value = true;
  callFacility.mockReset();
  storageModeStore.setState({ mode: 'installed' });
});
afterEach(() => act(() => root.unmount()));

describe('update banner', () => {
  it('offers an installed copy "Install now" and "Later", and Later hides it', async () => {
    shell({ update_check: () => ({ version: '0.2.0', notes: null, date: null }) });
    await mount();
    expect(container.textContent).toContain(
      'A new version (0.2.0) is available. Your data stays exactly as it is.',
    );
    expect(container.querySelector('strong')?.textContent).toBe('0.2.0');
    expect(buttons()).toEqual(['Install now', 'Later']);
    await click('Later');
    expect(container.innerHTML).toBe('');
  });

  it('offers a portable folder only "Dismiss"', async () => {
    storageModeStore.setState({ mode: 'portable' });
    shell({ update_check: () => ({ version: '0.2.0', notes: null, date: null }) });
    await mount();
    expect(container.textContent).toBe(
      'A new version (0.2.0) is available. Download the latest portable build to update. Your data in the data folder stays as it is.Dismiss',
    );
    expect(buttons()).toEqual(['Dismiss']);
    await click('Dismiss');
    expect(container.innerHTML).toBe('');
  });

  it.each([
    ['no update', () => null],
    [
      'a no-update failure',
      () => Promise.reject(new Error('Could not fetch a valid release JSON from the remote')),
    ],
    ['a network failure', () => Promise.reject(new Error('network error: Connection timed out'))],
  ])('shows nothing for %s', async (_, answer) => {
    shell({ update_check: answer });
    await mount();
    expect(container.innerHTML).toBe('');
  });

  it('never checks outside the desktop window', async () => {
    inside.value = false;
    shell({ update_check: () => ({ version: '0.2.0', notes: null, date: null }) });
    await mount();
    expect(callFacility).not.toHaveBeenCalled();
    expect(container.innerHTML).toBe('');
  });

  it('drops a check that answers after the layout has gone', async () => {
    let answer: (v: unknown) => void = () => undefined;
    shell({ update_check: () => new Promise((r) => (answer = r)) });
    await mount();
    act(() => root.unmount());
    await act(async () => answer({ version: '0.2.0', notes: null, date: null }));
    expect(container.innerHTML).toBe('');
    await mount(); // for afterEach
  });

  it('shows the percentage while installing, then restarts', async () => {
    let finish: () => void = () => undefined;
    shell({
      update_check: () => ({ version: '0.2.0', notes: null, date: null }),
      update_install: () => new Promise<null>((r) => (finish = () => r(null))),
      restart: () => null,
    });
    await mount();
    await click('Install now');
    expect(container.textContent).toBe('Updating to 0.2.0... 0%');
    await act(async () => {
      send({ event: 'Started', contentLength: 200 });
      send({ event: 'Progress', chunkLength: 67 });
    });
    expect(container.textContent).toBe('Updating to 0.2.0... 34%');
    expect(buttons()).toEqual([]);
    await act(async () => finish());
    expect(callFacility).toHaveBeenLastCalledWith('restart');
  });

  it('puts a failed install after the message and gives the buttons back', async () => {
    shell({
      update_check: () => ({ version: '0.2.0', notes: null, date: null }),
      update_install: () =>
        Promise.reject(
          new Error(
            "The update was refused: the update's signature does not match the downloaded file. Nothing was installed.",
          ),
        ),
    });
    await mount();
    await click('Install now');
    expect(container.textContent).toContain(
      "Your data stays exactly as it is. The update was refused: the update's signature does not match the downloaded file. Nothing was installed.",
    );
    expect(buttons()).toEqual(['Install now', 'Later']);
    expect(callFacility).not.toHaveBeenCalledWith('restart');
  });
});
