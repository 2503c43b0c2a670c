// Money in the page is integer paise; doubles appear only where a typed or computed rupee
// amount is turned into paise, and the rounding rules there are part of the contract.

const SAFE_MAX = Number.MAX_SAFE_INTEGER;

/** Returns `n` when it is an integer within ±(2^53 − 1); throws otherwise. */
export function paise(n: number): number {
  if (!Number.isInteger(n)) throw new Error(`paise() expects an integer; got ${n}`);
  if (Math.abs(n) > SAFE_MAX) {
    throw new Error(
      `paise() out of safe-integer range; got ${n}. Integers are exact only up to 2^53 − 1 (${SAFE_MAX}).`,
    );
  }
  return n + 0; // folds −0 into 0
}

/** Rupees to paise, half to even on the double product; throws on a non-finite input. */
export function rupeesToPaise(x: number): number {
  if (!Number.isFinite(x)) throw new Error(`rupeesToPaise() needs a finite number; got ${x}`);
  const product = x * 100;
  const floor = Math.floor(product);
  const fraction = product - floor; // exact: both sides share the binade
  let result: number;
  if (fraction > 0.5) result = floor + 1;
  else if (fraction < 0.5) result = floor;
  else result = floor % 2 === 0 ? floor : floor + 1;
  return paise(result);
}

export interface FmtOptions {
  /** Decimals in the normal form (default 0). */
  dec?: number;
  /** Lakh / crore short form from one lakh upwards. */
  compact?: boolean;
}

const MINUS = '\u2212';

// Number.prototype.toFixed decides by the exact value of the double and takes the larger
// candidate on an exact tie, which for a non-negative number is "half up".
function fixed(t: number, dec: number): string {
  return t.toFixed(dec);
}

function groupIndian(whole: string): string {
  if (whole.length <= 3) return whole;
  const last3 = whole.slice(-3);
  let rest = whole.slice(0, -3);
  const groups: string[] = [];
  while (rest.length > 2) {
    groups.unshift(rest.slice(-2));
    rest = rest.slice(0, -2);
  }
  if (rest) groups.unshift(rest);
  return `${groups.join(',')},${last3}`;
}

/** Display text of an amount in paise: "−₹12,34,568", "₹4.88 L", "₹1.00 Cr". */
export function fmtINR(amountPaise: number, opts: FmtOptions = {}): string {
  const r = amountPaise / 100;
  const sign = r < 0 ? MINUS : '';
  const t = Math.abs(r);
  if (opts.compact && t >= 100000) {
    const text = t >= 10000000 ? `${fixed(t / 10000000, 2)} Cr` : `${fixed(t / 100000, 2)} L`;
    return `${sign}₹${text}`;
  }
  const text = fixed(t, opts.dec ?? 0);
  const dot = text.indexOf('.');
  const whole = dot < 0 ? text : text.slice(0, dot);
  const fraction = dot < 0 ? '' : text.slice(dot);
  return `${sign}₹${groupIndian(whole)}${fraction}`;
}

/** A chart's rupee axis label: "1.5 Cr", "2.5 L", "40k", or the value as it is below a thousand. */
export function rupeeTick(rupees: number): string {
  if (rupees >= 10000000) return `${(rupees / 10000000).toFixed(1)} Cr`;
  if (rupees >= 100000) return `${(rupees / 100000).toFixed(1)} L`;
  if (rupees >= 1000) return `${(rupees / 1000).toFixed(0)}k`;
  return String(rupees);
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/** What an amount field keeps while the user types: digits, ".", ",", "₹" and blanks. */
export const amountTyping = (text: string): string => text.replace(/[^\d.,₹\s]/g, '');

/** What a whole-number field (a tenure, a period, a day) keeps while the user types. */
export const digitsTyping = (text: string): string => text.replace(/\D/g, '');

/** Strips commas, white space and "₹" from typed text (the common amount-field reading). */
export function cleanAmountText(text: string): string {
  return text.replace(/[,\s₹]/g, '');
}

/** An amount as a field is prefilled: rupees with two decimals and nothing else ("2845.00"). */
export function amountField(minor: number): string {
  return cleanAmountText(fmtINR(minor, { dec: 2 }));
}

/** Reads cleaned text as a decimal number; NaN when it is not one. */
export function readDecimal(cleaned: string): number {
  return DECIMAL.test(cleaned) ? Number(cleaned) : Number.NaN;
}

/** A reading that worked, or the sentence that says why it did not. */
export type Read<T> = { ok: true; value: T } | { ok: false; reason: string };

/** The form edge: the value of a reading, or its reason thrown for the form to show. */
export function orThrow<T>(read: Read<T>): T {
  if (!read.ok) throw new Error(read.reason);
  return read.value;
}

export interface AmountRules {
  /** What a blank field reads as: an amount in paise, or the sentence that asks for one. */
  blank: number | string;
  /** The signs the field takes: any, 0 and up, or above 0 only. */
  sign: 'any' | 'notNegative' | 'positive';
  /** With `sign` "positive": an amount that rounds to no paisa at all is refused too. */
  wholePaisa?: boolean;
  /** The refusal for text that is not a number, or has a sign the field does not take. */
  refusal: string;
}

/** A form's refusal of an amount beyond ±(2^53 − 1) paise, which the page cannot hold exactly. */
export const TOO_LARGE = 'That amount is too large';

/**
 * Typed rupees as every amount field reads them: commas, white space and "₹" dropped, the rest a
 * decimal number, turned into paise by `rupeesToPaise`; an amount beyond exact paise is refused
 * as `TOO_LARGE`. Each field says how blank text and signs are taken and in what words it refuses.
 */
export function readAmount(text: string, rules: AmountRules): Read<number> {
  const cleaned = cleanAmountText(text);
  if (cleaned === '')
    return typeof rules.blank === 'number'
      ? { ok: true, value: rules.blank }
      : { ok: false, reason: rules.blank };
  const value = readDecimal(cleaned);
  const refused = { ok: false, reason: rules.refusal } as const;
  if (!Number.isFinite(value)) return refused;
  if (rules.sign === 'positive' ? value <= 0 : rules.sign === 'notNegative' && value < 0) return refused;
  const product = value * 100;
  if (Math.abs(product) > SAFE_MAX + 0.5) return { ok: false, reason: TOO_LARGE };
  const minor = rupeesToPaise(value);
  if (rules.wholePaisa && minor <= 0) return refused;
  return { ok: true, value: minor };
}

/**
 * The common amount field: empty text is 0, negatives are fine; bad input gives "Couldn't parse
 * {label} "{text}"", or "Couldn't parse "{text}"" without a label.
 */
export function readMoneyInput(text: string, label?: string): Read<number> {
  return readAmount(text, {
    blank: 0,
    sign: 'any',
    refusal: `Couldn't parse ${label ? `${label} ` : ''}"${text}"`,
  });
}

/** `readMoneyInput` for the form edge: the paise, or the refusal thrown. */
export function parseMoneyInput(text: string, label?: string): number {
  return orThrow(readMoneyInput(text, label));
}
