// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useSettled } from './useSettled';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function deferred() {
  let resolve!: (v: string) => void;
  const promise = new Promise<string>((r) => (resolve = r));
  return { promise, resolve: (v: string) => act(async () => resolve(v)) };
}

let root: Root;
let container: HTMLDivElement;
let seen: string | null;

function Probe({ promise }: { promise: Promise<string> | null }) {
  seen = useSettled(promise);
  return null;
}

const draw = (promise: Promise<string> | null) => act(async () => root.render(<Probe promise={promise} />));

beforeEach(() => {
  container = document.createElement('div');
  root = createRoot(container);
});
afterEach(() => act(async () => root.unmount()));

describe('useSettled', () => {
  it('is null while pending and for no promise, then the value', async () => {
    await draw(null);
    expect(seen).toBeNull();
    const first = deferred();
    await draw(first.promise);
    expect(seen).toBeNull();
    await first.resolve('13.5 %');
    expect(seen).toBe('13.5 %');
  });

  it('forgets the old value at once for a new promise and drops the old one answering late', async () => {
    const old = deferred();
    await draw(old.promise);
    await old.resolve('old');
    const next = deferred();
    const late = deferred();
    await draw(late.promise);
    await draw(next.promise);
    expect(seen).toBeNull();
    await late.resolve('late');
    expect(seen).toBeNull();
    await next.resolve('new');
    expect(seen).toBe('new');
  });
});
