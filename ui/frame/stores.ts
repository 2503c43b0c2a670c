import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';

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
