// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const callFacility = vi.fn();
const inside = { value: true };
vi.mock('../../frame/commands', () => ({ callFacility }));
vi.mock('../../frame/transport', () => ({ isInsideShell: () => inside.value }));

const { AppUpdatesCard } = await import('./AppUpdatesCard');
const { storageModeStore } = await import('../../frame/stores');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
let answers: Record<string, () => unknown>;

async function mount() {
  container = document.createElement('div');
  root = createRoot(container);
  await act(async () => root.render(<AppUpdatesCard />));
}

const text = () => container.textContent ?? '';
const buttons = () => [...container.querySelectorAll('button')].map((b) => b.textContent);
async function click(label: string) {
  const button = [...container.querySelectorAll('button')].find((b) => b.textContent === label);
  if (!button) throw new Error(`no button ${label} in: ${text()}`);
  await act(async () => button.click());
}
const send = (detail: object) => window.dispatchEvent(new CustomEvent('varnel-update', { detail }));
const offer = { version: '0.2.0', notes: 'Faster reports.\n- Fixes', date: '2026-12-01' };

beforeEach(() => {
  inside.value = true;
  storageModeStore.setState({ mode: 'installed' });
  answers = { app_version: () => '0.1.8' };
  callFacility.mockReset();
  callFacility.mockImplementation(async (name: string) => {
    const answer = answers[name];
    if (!answer) throw new Error(`Facility ${name} not found`);
    return answer();
  });
});
afterEach(() => act(() => root.unmount()));

describe('App updates card', () => {
  it('starts idle with the version, and finds nothing new', async () => {
    answers.update_check = () =>
      Promise.reject(new Error('Could not fetch a valid release JSON from the remote'));
    await mount();
    expect(container.querySelector('h2')?.textContent).toBe('App updates');
    expect(text()).toContain('You are on version 0.1.8.');
    expect(container.querySelector('strong')?.textContent).toBe('0.1.8');
    expect(text()).toContain(
      'Check whether a newer signed build is available. Updates are verified before they install.',
    );
    expect(buttons()).toEqual(['Check for updates']);
    await click('Check for updates');
    expect(text()).toContain('You are on the latest version.');
    expect(buttons()).toEqual(['Check again']);
  });

  it('shows "Checking for updates..." while the check runs', async () => {
    let answer: (v: unknown) => void = () => undefined;
    answers.update_check = () => new Promise((r) => (answer = r));
    await mount();
    await click('Check for updates');
    expect(text()).toContain('Checking for updates...');
    expect(buttons()).toEqual([]);
    await act(async () => answer(null));
    expect(text()).toContain('You are on the latest version.');
  });

  it('gives the unreachable text for a timeout and tries again', async () => {
    answers.update_check = () =>
      Promise.reject(new Error('network error: Operation timed out after 20000 ms'));
    await mount();
    await click('Check for updates');
    expect(text()).toContain("Couldn't reach the update server. Check your connection and try again later.");
    expect(buttons()).toEqual(['Try again']);
    answers.update_check = () => offer;
    await click('Try again');
    expect(text()).toContain('Version 0.2.0 is available.');
  });

  it('downloads with a bar, then offers the restart', async () => {
    let finish: () => void = () => undefined;
    answers.update_check = () => offer;
    answers.update_install = () => new Promise<null>((r) => (finish = () => r(null)));
    answers.restart = () => null;
    await mount();
    await click('Check for updates');
    expect(container.querySelector('pre')?.textContent).toBe('Faster reports.\n- Fixes');
    expect(buttons()).toEqual(['Download and install']);
    await click('Download and install');
    expect(text()).toContain('Downloading... 0%');
    await act(async () => {
      send({ event: 'Started', contentLength: 1000 });
      send({ event: 'Progress', chunkLength: 425 });
    });
    expect(text()).toContain('Downloading... 43%');
    const bar = container.querySelector<HTMLElement>('[role="progressbar"]');
    expect(bar?.getAttribute('aria-valuenow')).toBe('43');
    expect(bar?.querySelector<HTMLElement>('.update-progress-fill')?.style.width).toBe('43%');
    await act(async () => finish());
    expect(text()).toContain('Update installed. Restart to finish.');
    expect(callFacility).not.toHaveBeenCalledWith('restart');
    await click('Restart now');
    expect(callFacility).toHaveBeenLastCalledWith('restart');
  });

  it('shows 0% for a download of unknown length until it finishes', async () => {
    let finish: () => void = () => undefined;
    answers.update_check = () => offer;
    answers.update_install = () => new Promise<null>((r) => (finish = () => r(null)));
    await mount();
    await click('Check for updates');
    await click('Download and install');
    await act(async () => {
      send({ event: 'Started', contentLength: 0 });
      send({ event: 'Progress', chunkLength: 99999 });
    });
    expect(text()).toContain('Downloading... 0%');
    await act(async () => {
      send({ event: 'Finished' });
    });
    expect(text()).toContain('Downloading... 100%');
    await act(async () => finish());
    expect(text()).toContain('Update installed. Restart to finish.');
  });

  it('shows a refused install as the error state', async () => {
    answers.update_check = () => offer;
    answers.update_install = () =>
      Promise.reject(
        new Error(
          'The update was refused: the update was signed with another key (A, expected B). Nothing was installed.',
        ),
      );
    await mount();
    await click('Check for updates');
    await click('Download and install');
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(
      'The update was refused: the update was signed with another key (A, expected B). Nothing was installed.',
    );
    expect(buttons()).toEqual(['Try again']);
  });

  it('sends a portable folder to the portable download', async () => {
    storageModeStore.setState({ mode: 'portable' });
    answers.update_check = () => offer;
    answers.update_open_portable = () => null;
    await mount();
    await click('Check for updates');
    expect(text()).toContain(
      'You are running the portable edition. Download the new build, close Varnel, replace Varnel.exe in this folder, then reopen. Your accounts live in the data folder, so they stay put.',
    );
    expect(buttons()).toEqual(['Download latest portable']);
    await click('Download latest portable');
    expect(callFacility).toHaveBeenLastCalledWith('update_open_portable');
    expect(text()).toContain('Version 0.2.0 is available.');
  });

  it('outside the desktop window only says there is nothing to check', async () => {
    inside.value = false;
    await mount();
    expect(text()).toBe(
      'App updatesOn mobile, updates are delivered through the app store. There is nothing to check here.',
    );
    expect(buttons()).toEqual([]);
    expect(callFacility).not.toHaveBeenCalledWith('update_check');
  });

  it('leaves out the version line when the version cannot be read', async () => {
    answers = {};
    await mount();
    expect(text()).not.toContain('You are on version');
  });
});
