// @vitest-environment jsdom
import { act, useEffect, useRef } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useOpenerFocus, useReturnFocus } from './useReturnFocus';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLElement;

function button(text: string): HTMLButtonElement {
  const b = document.createElement('button');
  b.textContent = text;
  document.body.append(b);
  return b;
}

beforeEach(() => {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  document.body.replaceChildren();
  vi.useRealTimers();
});

// As the dialogs do it: the hook first, then the dialog moves focus to its first field.
function Dialog() {
  useReturnFocus();
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return <input aria-label="inside" ref={field} />;
}

describe('useReturnFocus', () => {
  it('focuses the opener again when the dialog closes', () => {
    const opener = button('Open');
    opener.focus();
    act(() => root.render(<Dialog />));
    expect(document.activeElement).not.toBe(opener);
    act(() => root.render(null));
    expect(document.activeElement).toBe(opener);
  });

  it('skips an opener that has left the page', () => {
    const opener = button('Open');
    opener.focus();
    act(() => root.render(<Dialog />));
    opener.remove();
    act(() => root.render(null));
    expect(document.activeElement).toBe(document.body);
  });
});

describe('useOpenerFocus', () => {
  let seen: ReturnType<typeof useOpenerFocus>;
  function Probe() {
    seen = useOpenerFocus();
    return null;
  }

  it.each([
    ['focuses the remembered opener after the dialog has gone', true, 'opener'],
    ['skips a remembered opener that has left the page', false, 'other'],
  ])('%s', (_name, keep, expected) => {
    vi.useFakeTimers();
    act(() => root.render(<Probe />));
    const opener = button('Open');
    const other = button('Other');
    opener.focus();
    seen.remember();
    other.focus();
    if (!keep) opener.remove();
    seen.restore();
    expect(document.activeElement).toBe(other);
    vi.runAllTimers();
    expect(document.activeElement).toBe(expected === 'opener' ? opener : other);
  });
});
