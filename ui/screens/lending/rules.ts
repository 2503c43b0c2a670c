// The lending screens' rules, apart from storage and components.
import { readAmount, type Read } from '../../frame/money';

/** Typed rupees to paise when they read as a finite number above 0; `refusal` otherwise. */
export function readPositiveAmount(text: string, refusal: string): Read<number> {
  // A positive amount too small to reach one paisa is no repayment at all.
  return readAmount(text, { blank: refusal, sign: 'positive', wholePaisa: true, refusal });
}

/** What would stay outstanding after the typed amount; text that does not read counts as 0. */
export function outstandingAfter(outstandingMinor: number, typed: string): number {
  // Not a number, or beyond exact paise: the live line treats it as nothing typed yet.
  const read = readAmount(typed, { blank: 0, sign: 'any', refusal: '' });
  return Math.max(0, outstandingMinor - (read.ok ? read.value : 0));
}
