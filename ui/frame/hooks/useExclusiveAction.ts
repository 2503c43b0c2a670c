import { useCallback, useRef, useState } from 'react';
import { errorText } from '../errors';

export interface ExclusiveAction {
  /** True while an action runs. */
  busy: boolean;
  /** The name given to the running action; null when none runs. */
  running: string | null;
  /** The last failure's text ('' when none; only when no `onError` was given). */
  error: string;
  setError(text: string): void;
  /** Runs the action unless one is running; resolves true when it finished without failing. */
  run(action: () => Promise<void>, name?: string): Promise<boolean>;
}

/**
 * One action at a time: a second click while one runs does nothing, `busy` disables the buttons,
 * and a failure's text lands in `error` (or goes to `onError`, such as a screen's error line).
 */
export function useExclusiveAction(onError?: (text: string) => void): ExclusiveAction {
  const [running, setRunning] = useState<string | null>(null);
  const [error, setError] = useState('');
  const guard = useRef(false);
  const report = useRef(onError);
  report.current = onError;

  const run = useCallback(async (action: () => Promise<void>, name = 'action') => {
    if (guard.current) return false;
    guard.current = true;
    setRunning(name);
    try {
      await action();
      return true;
    } catch (e) {
      (report.current ?? setError)(errorText(e));
      return false;
    } finally {
      guard.current = false;
      setRunning(null);
    }
  }, []);

  return { busy: running !== null, running, error, setError, run };
}
