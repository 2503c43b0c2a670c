import { useEffect, useRef, useState } from 'react';

/** How long typing must pause before a field's text is applied. */
export const TYPING_PAUSE_MS = 300;

/**
 * The typed fields of one value: a write of the value from elsewhere drops what they still hold
 * back, at once. Waiting for the next render is too late: a pause that ends before it would put
 * the old text back on top of (or over) the new value.
 */
export interface PendingTyping {
  /** Registers how a field drops its waiting text; returns the unregistering. */
  watch(drop: () => void): () => void;
  drop(): void;
}

export function pendingTyping(): PendingTyping {
  const drops = new Set<() => void>();
  return {
    watch(drop) {
      drops.add(drop);
      return () => drops.delete(drop);
    },
    drop() {
      for (const drop of drops) drop();
    },
  };
}

/**
 * A text field bound to a value kept elsewhere (the address): what is typed shows at once and is
 * handed to `apply` after a pause in typing. A change of the value from outside (Back, "Clear",
 * a saved search) replaces the text, unless it is the value this field itself just applied;
 * `stored` says what a text becomes in the value ("rent " is stored "rent"), so typing on after
 * a pause keeps its space.
 */
export function useDebouncedField(
  value: string,
  apply: (text: string) => void,
  stored: (text: string) => string = (t) => t.trim(),
  typing?: PendingTyping,
) {
  const [text, setText] = useState(value);
  const applied = useRef(value);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latestApply = useRef(apply);
  latestApply.current = apply;

  useEffect(() => {
    if (value === applied.current) return;
    applied.current = value;
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setText(value);
  }, [value]);

  useEffect(
    () =>
      typing?.watch(() => {
        if (timer.current) clearTimeout(timer.current);
        timer.current = null;
        setText(applied.current);
      }),
    [typing],
  );

  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const flush = (next: string) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    applied.current = stored(next);
    latestApply.current(next);
  };

  return {
    text,
    onChange(next: string) {
      setText(next);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => flush(next), TYPING_PAUSE_MS);
    },
    /** Applies what is typed now (Enter, leaving the field). */
    flush() {
      if (timer.current) flush(text);
    },
  };
}
