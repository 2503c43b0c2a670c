import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { LockScreen } from './LockScreen';
import { FALLBACK_STATUS, readDbStatus, type DbStatus } from './storageStatus';
import { storageModeStore } from './stores';

/**
 * Nothing below the gate mounts, and so no database read runs, until the storage is open.
 * A failed status read opens the application as if installed.
 */
export function BootGate({ children, firstCheck }: { children: ReactNode; firstCheck?: Promise<DbStatus> }) {
  const [status, setStatus] = useState<DbStatus | null>(null);
  const check = useRef(0);
  // The page may start the first status read before React draws anything.
  const pendingFirst = useRef(firstCheck);

  const runCheck = useCallback(() => {
    const mine = ++check.current;
    setStatus(null);
    const reading = check.current === 1 && pendingFirst.current ? pendingFirst.current : readDbStatus();
    reading
      .catch(() => FALLBACK_STATUS)
      .then((s) => {
        if (mine !== check.current) return;
        storageModeStore.getState().setMode(s.mode);
        setStatus(s);
      });
  }, []);

  useEffect(runCheck, [runCheck]);

  if (status === null) return <div className="splash" aria-busy="true" aria-label="Loading" />;
  if (status.locked) return <LockScreen needsSetup={status.needsSetup} onUnlocked={runCheck} />;
  return <>{children}</>;
}
