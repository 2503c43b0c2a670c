// Amounts as bank statements write them: "₹ 1,23,456.78", "Rs. 500", "(1,234.00)", "1,234.00 Dr",
// "-250", or split over a Debit and a Credit column. The result is paise, never negative, with the
// direction the text itself states (null when it states none).
import { errorText } from '../../../frame/errors';
import { rupeesToPaise, TOO_LARGE } from '../../../frame/money';

/** "out" takes money from the account, "in" adds to it. */
export type Direction = 'out' | 'in';

export type AmountResult =
  { ok: true; minor: number; direction: Direction | null } | { ok: false; reason: string };

const CURRENCY = /^(₹|rs\.?|inr)\s*/i;
const SUFFIX = /(?<![a-z])\s*(dr|cr)\.?$/i;
// Western grouping (1,234,567) or Indian (12,34,567); anything else is not a number we can trust.
const GROUPED = /^(\d{1,3}(,\d{3})+|\d{1,2}(,\d{2})*,\d{3})$/;
const PLAIN = /^\d+$/;
const FRACTION = /^\d*$/;

const bad = (text: string): AmountResult => ({ ok: false, reason: `bad amount "${text}"` });

function stripCurrency(text: string): string {
  return text.replace(CURRENCY, '').trim();
}

/** One amount cell. Empty text is "amount missing"; a zero is "amount is zero". */
export function parseAmount(raw: string): AmountResult {
  const text = raw.trim();
  if (text === '') return { ok: false, reason: 'amount missing' };
  let rest = text;
  let direction: Direction | null = null;
  const suffix = SUFFIX.exec(rest);
  if (suffix) {
    direction = suffix[1]?.toLowerCase() === 'dr' ? 'out' : 'in';
    rest = rest.slice(0, suffix.index).trim();
  }
  const parens = /^\((.*)\)$/.exec(rest);
  if (parens) {
    if (direction) return bad(text);
    direction = 'out';
    rest = parens[1]?.trim() ?? '';
  }
  rest = stripCurrency(rest);
  let sign = '';
  if (/^[+-]/.test(rest)) {
    sign = rest[0] ?? '';
    rest = stripCurrency(rest.slice(1).trim());
  } else if (/-$/.test(rest)) {
    sign = '-';
    rest = rest.slice(0, -1).trim();
  }
  if (sign === '-') {
    if (direction) return bad(text);
    direction = 'out';
  }
  rest = rest.replace(/\s/g, '');
  const [whole = '', fraction, extra] = rest.split('.');
  if (extra !== undefined || (whole === '' && !fraction)) return bad(text);
  if (!(whole === '' || PLAIN.test(whole) || GROUPED.test(whole)) || !FRACTION.test(fraction ?? '')) {
    return bad(text);
  }
  const rupees = Number(`${whole.replace(/,/g, '') || '0'}.${fraction ?? ''}0`);
  // Beyond exact paise: the row is refused in the words every amount field uses.
  if (!(Math.abs(rupees * 100) <= Number.MAX_SAFE_INTEGER)) return { ok: false, reason: TOO_LARGE };
  let minor: number;
  try {
    minor = rupeesToPaise(rupees);
  } catch (e) {
    return { ok: false, reason: errorText(e) };
  }
  if (minor === 0) return { ok: false, reason: 'amount is zero' };
  return { ok: true, minor, direction };
}

/** A blank cell, or one holding only a zero, as the unused side of a Debit / Credit pair. */
function isBlank(text: string): boolean {
  const t = text.trim();
  if (t === '' || t === '-') return true;
  const read = parseAmount(t);
  return !read.ok && read.reason === 'amount is zero';
}

/** The two cells of a split statement: exactly one side holds the amount. */
export function parseDebitCredit(debit: string, credit: string): AmountResult {
  const [noDebit, noCredit] = [isBlank(debit), isBlank(credit)];
  if (noDebit && noCredit) return { ok: false, reason: 'amount missing' };
  if (!noDebit && !noCredit) {
    return { ok: false, reason: `both debit "${debit.trim()}" and credit "${credit.trim()}"` };
  }
  const read = parseAmount(noDebit ? credit : debit);
  return read.ok ? { ok: true, minor: read.minor, direction: noDebit ? 'in' : 'out' } : read;
}
