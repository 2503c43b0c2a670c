import { useEffect, useState } from 'react';

/**
 * What a promise settles to, once it has: null while it is pending, and again at once when a
 * new promise takes its place, so a late answer to an older one is never shown.
 */
export function useSettled<T>(promise: Promise<T> | null | undefined): T | null {
  const [settled, setSettled] = useState<{ promise: Promise<T>; value: T } | null>(null);
  useEffect(() => {
    if (!promise) return;
    let current = true;
    void promise.then((value) => {
      if (current) setSettled({ promise, value });
    });
    return () => {
      current = false;
    };
  }, [promise]);
  return settled !== null && settled.promise === promise ? settled.value : null;
}
