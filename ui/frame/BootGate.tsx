import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { FirstStatus } from './firstStatus';
import { FALLBACK_STATUS, readDbStatus, type DbStatus } from './storageStatus';
import { storageModeStore } from './stores';

// Only a locked portable folder needs it: its code comes when the status says so.
const LockScreen = lazy(async () => ({ default: (await import('./LockScreen')).LockScreen }));

const splash = <div className="splash" aria-busy="true" aria-label="Loading" />;

function keep(status: DbStatus): DbStatus {
  storageModeStore.getState().setMode(status.mode);
  return status;
}

/**
 * Nothing below the gate mounts, and so no database read runs, until the storage is open.
 * A failed status read opens the application as if installed.
 */
export function BootGate({ children, firstStatus }: { children: ReactNode; firstStatus?: FirstStatus }) {
  // A status that came in while the page's code loaded is drawn at once, without the splash.
  const [status, setStatus] = useState<DbStatus | null>(() => {
    const arrived = firstStatus?.arrived();
    return arrived ? keep(arrived) : null;
  });
  const pendingFirst = useRef(status === null ? firstStatus?.answer : undefined);
  const seq = useRef(0);

  const check = useCallback(async (read: Promise<DbStatus>) => {
    const mine = ++seq.current;
    setStatus(null);
    const answer = await read;
    if (mine === seq.current) setStatus(keep(answer));
  }, []);

  useEffect(() => {
    const first = pendingFirst.current;
    pendingFirst.current = undefined;
    if (first) void check(first);
    else if (status === null) void check(readDbStatus().catch(() => FALLBACK_STATUS));
    return () => {
      seq.current++;
    };
    // The first check only; later ones follow the lock screen.
  }, []);

  if (status === null) return splash;
  if (status.locked)
    return (
      <Suspense fallback={splash}>
        <LockScreen
          needsSetup={status.needsSetup}
          onUnlocked={() => void check(readDbStatus().catch(() => FALLBACK_STATUS))}
        />
      </Suspense>
    );
  return <>{children}</>;
}
