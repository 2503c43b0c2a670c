import { FALLBACK_STATUS, readDbStatus, type DbStatus } from './storageStatus';

/** The storage status asked for as the page starts, and its answer once it is in. */
export interface FirstStatus {
  /** Settles with the status, or the fallback when it cannot be read; never rejects. */
  readonly answer: Promise<DbStatus>;
  /** The status when it has already arrived, so the boot gate can skip its splash. */
  arrived(): DbStatus | undefined;
}

export function askFirstStatus(read: () => Promise<DbStatus> = readDbStatus): FirstStatus {
  let arrived: DbStatus | undefined;
  const answer = read()
    .catch(() => FALLBACK_STATUS)
    .then((status) => (arrived = status));
  return { answer, arrived: () => arrived };
}
