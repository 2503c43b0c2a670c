// The lending screens' rules, apart from storage and components.
import { cleanAmountText, readDecimal, rupeesToPaise } from '../../frame/money';

/** Typed rupees to paise when they read as a finite number above 0; null otherwise. */
export function readPositiveAmount(text: string): number | null {
  const value = readDecimal(cleanAmountText(text));
  if (!Number.isFinite(value) || value <= 0) return null;
  const minor = rupeesToPaise(value);
  // A positive amount too small to reach one paisa is no repayment at all.
  return minor > 0 ? minor : null;
}

/**
 * What would stay outstanding after the typed amount. Only what the form would accept counts (a
 * finite amount above 0), so an unreadable, negative or huge text reads as nothing typed yet and
 * the line never leaves exact paise.
 */
export function outstandingAfter(outstandingMinor: number, typed: string): number {
  let minor = 0;
  try {
    minor = readPositiveAmount(typed) ?? 0;
  } catch {
    // Beyond exact paise: as nothing typed yet.
  }
  return Math.max(0, outstandingMinor - minor);
}
