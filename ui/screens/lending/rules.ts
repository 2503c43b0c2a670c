// The lending screens' rules, apart from storage and components.
import { readAmount, type Read } from '../../frame/money';

/** Typed rupees to paise when they read as a finite number above 0; `refusal` otherwise. */
export function readPositiveAmount(text: string, refusal: string): Read<number> {
  // A positive amount too small to reach one paisa is no repayment at all.
  return readAmount(text, { blank: refusal, sign: 'positive', wholePaisa: true, refusal });
}

/**
 * What would stay outstanding after the typed amount. Only what the form would accept counts (a
 * finite amount above 0), so an unreadable, negative or huge text reads as nothing typed yet and
 * the line never leaves exact paise.
 */
export function outstandingAfter(outstandingMinor: number, typed: string): number {
  // Only an amount the form itself would accept counts; anything else is as nothing typed yet.
  const read = readPositiveAmount(typed, '');
  return Math.max(0, outstandingMinor - (read.ok ? read.value : 0));
}
