import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import { errorText } from '../errors';

export interface KeyedLoadOptions<T> {
  /** Runs with each answer that is still current, before it is drawn. */
  onLoaded?(data: T): void;
  /** Takes the failure text instead of the hook's own `error`; answers then clear nothing. */
  onError?(text: string): void;
}

export interface KeyedLoad<T> {
  /** The latest current answer, kept while a newer load runs; null before the first. */
  data: T | null;
  /** The last load's failure text, cleared by the next answer; '' when none. */
  error: string;
  setError(text: string): void;
  /** True from the start of a load (unless quiet) until its answer or failure. */
  loading: boolean;
  /** Loads again with the same key; `quiet` leaves `loading` as it is. */
  reload(quiet?: boolean): Promise<void>;
}

/**
 * Loads when the key (a dependency list, as for useEffect) changes and on `reload`; only the
 * newest load's answer is kept, so a late answer for an older book, month or page is dropped.
 */
export function useKeyedLoad<T>(
  load: () => Promise<T>,
  key: DependencyList,
  options: KeyedLoadOptions<T> = {},
): KeyedLoad<T> {
  const [data, setData] = useState<T | null>(null);
  const [error, setError] = useState('');
  const [loading, setLoading] = useState(true);
  const latest = useRef({ load, options });
  latest.current = { load, options };
  const seq = useRef(0);

  const run = useCallback(async (quiet: boolean) => {
    const mine = ++seq.current;
    if (!quiet) setLoading(true);
    const { load: read, options: opts } = latest.current;
    try {
      const answer = await read();
      if (mine !== seq.current) return;
      latest.current.options.onLoaded?.(answer);
      setData(() => answer);
      if (!opts.onError) setError('');
    } catch (e) {
      if (mine !== seq.current) return;
      const report = latest.current.options.onError ?? setError;
      report(errorText(e));
    } finally {
      if (mine === seq.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void run(false);
    // Leaving the key (or the page) makes the pending answer late.
    return () => {
      seq.current++;
    };
  }, key);

  const reload = useCallback((quiet = false) => run(quiet), [run]);
  return { data, error, setError, loading, reload };
}
