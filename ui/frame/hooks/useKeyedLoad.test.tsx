// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useKeyedLoad, type KeyedLoad, type KeyedLoadOptions } from './useKeyedLoad';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A load whose answers the test hands out by key, in any order. */
function pending() {
  const waiting = new Map<string, Array<{ resolve(v: string): void; reject(e: Error): void }>>();
  const load = (key: string) =>
    new Promise<string>((resolve, reject) => {
      waiting.set(key, [...(waiting.get(key) ?? []), { resolve, reject }]);
    });
  const take = (key: string) => {
    const list = waiting.get(key) ?? [];
    const next = list.shift();
    if (!next) throw new Error(`no load waiting for ${key}`);
    return next;
  };
  return { load, take, count: (key: string) => waiting.get(key)?.length ?? 0 };
}

let root: Root;
let container: HTMLDivElement;
let seen: KeyedLoad<string>;
let loads = pending();

function Probe({ bookId, options }: { bookId: string; options?: KeyedLoadOptions<string> }) {
  seen = useKeyedLoad(() => loads.load(bookId), [bookId], options);
  return null;
}

const draw = (bookId: string, options?: KeyedLoadOptions<string>) =>
  act(async () => root.render(<Probe bookId={bookId} options={options} />));
const answer = (key: string, value: string) => act(async () => loads.take(key).resolve(value));
const fail = (key: string, text: string) => act(async () => loads.take(key).reject(new Error(text)));

beforeEach(() => {
  loads = pending();
  container = document.createElement('div');
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
});

describe('useKeyedLoad', () => {
  it('drops the answer for a key that is no longer current, whatever the order', async () => {
    await draw('book_a');
    await draw('book_b');
    await answer('book_b', 'rows of b');
    await answer('book_a', 'rows of a');
    expect(seen.data).toBe('rows of b');
    expect(seen.loading).toBe(false);
  });

  it('keeps only the newest reload of one key', async () => {
    await draw('book_a');
    await answer('book_a', 'first');
    await act(async () => void seen.reload());
    await act(async () => void seen.reload());
    await answer('book_a', 'stale');
    expect(seen.data).toBe('first');
    expect(seen.loading).toBe(true);
    await answer('book_a', 'fresh');
    expect(seen.data).toBe('fresh');
    expect(seen.loading).toBe(false);
  });

  it('keeps the data on failure, shows the text, and clears it with the next answer', async () => {
    await draw('book_a');
    await answer('book_a', 'rows');
    await act(async () => void seen.reload(true));
    expect(seen.loading).toBe(false);
    await fail('book_a', 'database is locked');
    expect(seen.data).toBe('rows');
    expect(seen.error).toBe('database is locked');
    await act(async () => void seen.reload(true));
    await answer('book_a', 'rows again');
    expect(seen.error).toBe('');
  });

  it('drops a late failure too, and tells onLoaded only of current answers', async () => {
    const loaded: string[] = [];
    const options = { onLoaded: (d: string) => loaded.push(d) };
    await draw('book_a', options);
    await draw('book_b', options);
    await fail('book_a', 'late failure');
    await answer('book_b', 'b');
    expect(seen.error).toBe('');
    expect(loaded).toEqual(['b']);
  });

  it('sends failures to onError when given, and its answers then clear nothing', async () => {
    const errors: string[] = [];
    const options = { onError: (t: string) => errors.push(t) };
    await draw('book_a', options);
    await fail('book_a', 'no such table: account');
    expect(errors).toEqual(['no such table: account']);
    expect(seen.error).toBe('');
    act(() => seen.setError('kept'));
    await act(async () => void seen.reload());
    await answer('book_a', 'rows');
    expect(seen.error).toBe('kept');
  });

  it('drops an answer that arrives after the component left', async () => {
    const loaded: string[] = [];
    await draw('book_a', { onLoaded: (d) => loaded.push(d) });
    act(() => root.unmount());
    root = createRoot(container);
    await answer('book_a', 'too late');
    expect(loaded).toEqual([]);
  });
});
