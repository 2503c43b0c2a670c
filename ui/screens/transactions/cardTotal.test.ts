import { describe, expect, it } from 'vitest';
import {
  followDate,
  isCardTotal,
  monthLabel,
  pinToMonthEnd,
  tickCardTotal,
  untickCardTotal,
  userPart,
} from './cardTotal';

const TODAY = '2026-06-15';

describe('monthly card total', () => {
  it('follows a whole edit: tick, move the date, untick', () => {
    const ticked = tickCardTotal({ date: '2026-04-10', notes: 'Gold card' }, TODAY);
    expect(ticked).toEqual({ date: '2026-04-30', notes: 'Monthly card total: April 2026 · Gold card' });
    const moved = followDate({ ...ticked, date: '2026-05-03' }, TODAY);
    expect(moved).toEqual({ date: '2026-05-31', notes: 'Monthly card total: May 2026 · Gold card' });
    expect(untickCardTotal(moved.notes)).toBe('Gold card');
  });

  it.each([
    ['leap February', '2028-02-03', '2028-02-29'],
    ['already the last day', '2026-01-31', '2026-01-31'],
    ['empty date', '', '2026-06-30'],
    ['unreadable date', '2026-02-30', '2026-06-30'],
  ])('pins %s to the month end', (_name, date, pinned) => {
    expect(pinToMonthEnd(date, TODAY)).toBe(pinned);
  });

  it.each([
    ['Monthly card total: April 2026 · Gold card', 'Gold card'],
    ['Monthly card total: April 2026 ·   spaced', 'spaced'],
    ['Monthly card total: April 2026', ''],
    ['Monthly card total: old words', 'old words'],
    ['Monthly card total: April 2026 · a · b', 'a · b'],
  ])('user part of %j is %j', (notes, user) => {
    expect(userPart(notes)).toBe(user);
  });

  it('keeps notes that already name the month, even with edited words', () => {
    const fields = { date: '2026-04-30', notes: 'Monthly card total: April 2026 · changed' };
    expect(followDate(fields, TODAY)).toEqual(fields);
  });

  it('ticking with empty notes writes only the prefix and month', () => {
    expect(tickCardTotal({ date: '2026-03-02', notes: '  ' }, TODAY).notes).toBe(
      'Monthly card total: March 2026',
    );
  });

  it('re-ticking a card-total note does not repeat the prefix', () => {
    expect(
      tickCardTotal({ date: '2026-07-01', notes: 'Monthly card total: April 2026 · Gold' }, TODAY).notes,
    ).toBe('Monthly card total: July 2026 · Gold');
  });

  it('unticking leaves other notes alone, and recognises the prefix after blanks', () => {
    expect(untickCardTotal('Groceries')).toBe('Groceries');
    expect(isCardTotal('  Monthly card total: May 2026')).toBe(true);
    expect(isCardTotal('monthly card total: May 2026')).toBe(false);
    expect(monthLabel('2026-12-01')).toBe('December 2026');
  });
});
