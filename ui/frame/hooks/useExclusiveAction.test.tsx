// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useExclusiveAction, type ExclusiveAction } from './useExclusiveAction';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let seen: ExclusiveAction;

function Probe({ onError }: { onError?: (text: string) => void }) {
  seen = useExclusiveAction(onError);
  return null;
}

function gate() {
  const handles: { open?: () => void; refuse?: (e: Error) => void } = {};
  const promise = new Promise<void>((resolve, reject) => {
    handles.open = resolve;
    handles.refuse = reject;
  });
  return { promise, open: () => handles.open?.(), refuse: (e: Error) => handles.refuse?.(e) };
}

beforeEach(async () => {
  root = createRoot(document.createElement('div'));
  await act(async () => root.render(<Probe />));
});

afterEach(() => {
  act(() => root.unmount());
});

describe('useExclusiveAction', () => {
  it('runs one action at a time and is busy with its name meanwhile', async () => {
    const first = gate();
    let ran = 0;
    let firstRun: Promise<boolean> = Promise.resolve(false);
    let second: Promise<boolean> = Promise.resolve(true);
    await act(async () => {
      firstRun = seen.run(async () => {
        ran++;
        await first.promise;
      }, 'save');
      second = seen.run(async () => {
        ran++;
      }, 'delete');
    });
    expect(await second).toBe(false);
    expect(seen.busy).toBe(true);
    expect(seen.running).toBe('save');
    await act(async () => first.open());
    expect(await firstRun).toBe(true);
    expect(ran).toBe(1);
    expect(seen.busy).toBe(false);
    expect(seen.running).toBeNull();
  });

  it('keeps a failure text and frees itself for the next action', async () => {
    const failing = gate();
    let done: Promise<boolean> = Promise.resolve(true);
    await act(async () => {
      done = seen.run(() => failing.promise);
    });
    await act(async () => failing.refuse(new Error('FOREIGN KEY constraint failed')));
    expect(await done).toBe(false);
    expect(seen.error).toBe('FOREIGN KEY constraint failed');
    expect(seen.busy).toBe(false);
    let again = false;
    await act(async () => {
      again = await seen.run(async () => {});
    });
    expect(again).toBe(true);
  });

  it('hands the failure text to onError when given', async () => {
    const texts: string[] = [];
    await act(async () => root.render(<Probe onError={(t) => texts.push(t)} />));
    await act(async () => {
      await seen.run(async () => {
        throw new Error('disk I/O error');
      });
    });
    expect(texts).toEqual(['disk I/O error']);
    expect(seen.error).toBe('');
  });
});
