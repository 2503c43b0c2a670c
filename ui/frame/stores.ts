import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { DEFAULT_GAIN_THRESHOLDS } from './capitalGains';

export type StorageMode = 'installed' | 'portable';

interface StorageModeState {
  mode: StorageMode | undefined;
  setMode(mode: StorageMode): void;
}

/** Written by the boot gate; read by whatever must tell a portable folder from an installed copy. */
export const storageModeStore = create<StorageModeState>()((set) => ({
  mode: undefined,
  setMode: (mode) => set({ mode }),
}));

interface ActiveBookState {
  activeBookId: string | null;
  setActiveBookId(id: string | null): void;
}

export const ACTIVE_BOOK_KEY = 'varnel.activeBook';

/** The active book of every screen, kept in local storage as {state:{activeBookId}, version:1}. */
export const activeBookStore = create<ActiveBookState>()(
  persist(
    (set) => ({
      activeBookId: null,
      setActiveBookId: (activeBookId) => set({ activeBookId }),
    }),
    {
      name: ACTIVE_BOOK_KEY,
      version: 1,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ activeBookId: s.activeBookId }),
      // A stored object of another version is not used.
      migrate: () => ({ activeBookId: null }),
      merge: (persisted, current) => {
        const id = (persisted as { activeBookId?: unknown } | undefined)?.activeBookId;
        return { ...current, activeBookId: typeof id === 'string' ? id : null };
      },
    },
  ),
);

export const useActiveBookId = () => activeBookStore((s) => s.activeBookId);

interface GainThresholdsState {
  /** Months per holding kind beyond which a lot's gain is long term; null: always short term. */
  thresholds: Record<string, number | null>;
  setThreshold(kind: string, months: number | null): void;
  reset(): void;
}

export const GAIN_THRESHOLDS_KEY = 'varnel.gainThresholds';

const gainDefaults = (): Record<string, number | null> => ({ ...DEFAULT_GAIN_THRESHOLDS });

/** The holding periods the capital gains use, kept in local storage; a kind not stored keeps its default. */
export const gainThresholdsStore = create<GainThresholdsState>()(
  persist(
    (set) => ({
      thresholds: gainDefaults(),
      setThreshold: (kind, months) => set((s) => ({ thresholds: { ...s.thresholds, [kind]: months } })),
      reset: () => set({ thresholds: gainDefaults() }),
    }),
    {
      name: GAIN_THRESHOLDS_KEY,
      version: 1,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ thresholds: s.thresholds }),
      migrate: () => ({ thresholds: gainDefaults() }),
      merge: (persisted, current) => {
        const stored = (persisted as { thresholds?: unknown } | undefined)?.thresholds;
        const thresholds = gainDefaults();
        if (stored !== null && typeof stored === 'object') {
          for (const kind of Object.keys(thresholds)) {
            const v = (stored as Record<string, unknown>)[kind];
            if (v === null || (typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 1200))
              thresholds[kind] = v;
          }
        }
        return { ...current, thresholds };
      },
    },
  ),
);
