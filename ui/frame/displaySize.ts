export type DisplaySize = 'compact' | 'default' | 'large' | 'larger';

export const DISPLAY_SIZE_KEY = 'varnel_text_size';

export const DISPLAY_SIZES: ReadonlyArray<{ value: DisplaySize; label: string; zoom: number }> = [
  { value: 'compact', label: 'Compact', zoom: 0.9 },
  { value: 'default', label: 'Default', zoom: 1 },
  { value: 'large', label: 'Large', zoom: 1.12 },
  { value: 'larger', label: 'Larger', zoom: 1.25 },
];

function safeGet(): string | null {
  try {
    return localStorage.getItem(DISPLAY_SIZE_KEY);
  } catch {
    return null;
  }
}

/** The stored size; anything unknown (or nothing) reads as "default". */
export function readDisplaySize(): DisplaySize {
  const stored = safeGet();
  return DISPLAY_SIZES.find((s) => s.value === stored)?.value ?? 'default';
}

export function zoomOf(size: DisplaySize): number {
  return DISPLAY_SIZES.find((s) => s.value === size)?.zoom ?? 1;
}

export function applyDisplaySize(size: DisplaySize): void {
  document.documentElement.style.setProperty('zoom', String(zoomOf(size)));
}

/** Stores the size and applies it at once. */
export function chooseDisplaySize(size: DisplaySize): void {
  try {
    localStorage.setItem(DISPLAY_SIZE_KEY, size);
  } catch {
    // Storage full or blocked: the size still applies for this page.
  }
  applyDisplaySize(size);
}
