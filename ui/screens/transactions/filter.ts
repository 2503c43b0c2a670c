// From the filter in the address to what the list's reads see: the month picker's month and the
// date range meet, rupees become paise, the search text becomes words. A range that cannot hold
// a row is refused with a sentence instead, so the screen says why it shows nothing.
import { formatYmd, lastDayOfMonth, type Month } from '../../frame/dates';
import { rupeesToPaise } from '../../frame/money';
import type { TransactionFilters } from '../../frame/tables/transaction';
import { NO_ADDRESS, type TransactionsAddress } from '../../frame/transactionsAddress';

export const MIN_ABOVE_MAX = 'The minimum amount is above the maximum, so no transaction can match.';
export const FROM_AFTER_TO = 'The From date is after the To date, so no transaction can match.';

/**
 * The most words one search tests: each is one more test of every row's text, so a long paste
 * would slow every page of the list.
 */
export const SEARCH_WORDS_MAX = 8;
export const TOO_MANY_WORDS = `A search takes at most ${SEARCH_WORDS_MAX} words; the words after the ${SEARCH_WORDS_MAX}th are left out.`;

/** `note`: what the screen says beside a filter it took in part ('' when none). */
export type ScreenFilter =
  { ok: true; filters: TransactionFilters; note: string } | { ok: false; refusal: string };

/** The month picker's month, or null for none. */
export function addressMonth(address: TransactionsAddress): Month | null {
  if (address.month === '') return null;
  return { year: Number(address.month.slice(0, 4)), month: Number(address.month.slice(5, 7)) };
}

/** The words of a search text: split on white space, empties dropped. */
export function searchWords(q: string): string[] {
  return q.split(/\s+/).filter((w) => w !== '');
}

/** Paise of an address amount (already checked as plain rupees), or null when empty. */
function paiseOf(rupees: string): number | null {
  return rupees === '' ? null : rupeesToPaise(Number(rupees));
}

const later = (a: string, b: string) => (a === '' ? b : b === '' ? a : a > b ? a : b);
const earlier = (a: string, b: string) => (a === '' ? b : b === '' ? a : a < b ? a : b);

export function screenFilter(address: TransactionsAddress): ScreenFilter {
  if (address.from !== '' && address.to !== '' && address.from > address.to) {
    return { ok: false, refusal: FROM_AFTER_TO };
  }
  const minMinor = paiseOf(address.min);
  const maxMinor = paiseOf(address.max);
  if (minMinor !== null && maxMinor !== null && minMinor > maxMinor)
    return { ok: false, refusal: MIN_ABOVE_MAX };
  // The month and a date range both hold: the rows of their overlap.
  let dateFrom = address.from;
  let dateTo = address.to;
  const month = addressMonth(address);
  if (month) {
    dateFrom = later(dateFrom, formatYmd(month.year, month.month, 1));
    dateTo = earlier(dateTo, formatYmd(month.year, month.month, lastDayOfMonth(month.year, month.month)));
  }
  const words = searchWords(address.q);
  return {
    ok: true,
    note: words.length > SEARCH_WORDS_MAX ? TOO_MANY_WORDS : '',
    filters: {
      dateFrom,
      dateTo,
      accountId: address.accountId,
      categoryId: address.categoryId,
      withChildren: address.withChildren,
      uncategorised: address.uncategorised,
      type: address.type,
      minMinor,
      maxMinor,
      tag: address.tag,
      words: words.slice(0, SEARCH_WORDS_MAX),
    },
  };
}

/** Whether any filter is set, so "Clear" has something to clear. */
export function anyFilter(address: TransactionsAddress): boolean {
  return (Object.keys(NO_ADDRESS) as Array<keyof TransactionsAddress>).some(
    (k) => address[k] !== NO_ADDRESS[k],
  );
}
