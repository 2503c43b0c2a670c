import { useRef, type ReactNode } from 'react';
import { useKeyedLoad } from './hooks/useKeyedLoad';
import { LockScreen } from './LockScreen';
import { FALLBACK_STATUS, readDbStatus, type DbStatus } from './storageStatus';
import { storageModeStore } from './stores';

/**
 * Nothing below the gate mounts, and so no database read runs, until the storage is open.
 * A failed status read opens the application as if installed.
 */
export function BootGate({ children, firstCheck }: { children: ReactNode; firstCheck?: Promise<DbStatus> }) {
  // The page may start the first status read before React draws anything.
  const pendingFirst = useRef(firstCheck);
  const {
    data: status,
    loading,
    reload,
  } = useKeyedLoad(
    () => {
      const first = pendingFirst.current;
      pendingFirst.current = undefined;
      return (first ?? readDbStatus()).catch(() => FALLBACK_STATUS);
    },
    [],
    { onLoaded: (s) => storageModeStore.getState().setMode(s.mode) },
  );

  if (status === null || loading) return <div className="splash" aria-busy="true" aria-label="Loading" />;
  if (status.locked) return <LockScreen needsSetup={status.needsSetup} onUnlocked={() => void reload()} />;
  return <>{children}</>;
}
