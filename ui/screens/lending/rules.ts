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

/** What would stay outstanding after the typed amount; text that does not read counts as 0. */
export function outstandingAfter(outstandingMinor: number, typed: string): number {
  const value = readDecimal(cleanAmountText(typed));
  let minor = 0;
  try {
    minor = rupeesToPaise(value);
  } catch {
    // Not a number, or beyond exact paise: the live line treats it as nothing typed yet.
  }
  return Math.max(0, outstandingMinor - minor);
}
