import { describe, expect, it } from 'vitest';
import { ambiguousExamples, detectDateOrder, looksLikeDate, parseDate, readableDate } from './parseDate';

describe('parseDate', () => {
  it.each<[string, string, 'dmy' | 'mdy', string]>([
    ['ISO, as written', '2026-04-05', 'dmy', '2026-04-05'],
    ['ISO with slashes', '2026/4/5', 'mdy', '2026-04-05'],
    ['DD/MM/YYYY', '05/04/2026', 'dmy', '2026-04-05'],
    ['MM/DD/YYYY when asked', '05/04/2026', 'mdy', '2026-05-04'],
    ['DD-MM-YYYY', '31-12-2025', 'dmy', '2025-12-31'],
    ['DD.MM.YYYY', '1.2.2026', 'dmy', '2026-02-01'],
    ['DD/MM/YY', '05/04/26', 'dmy', '2026-04-05'],
    ['DD-Mon-YYYY', '05-Apr-2026', 'mdy', '2026-04-05'],
    ['DD Mon YYYY', ' 5 apr 2026 ', 'dmy', '2026-04-05'],
    ['DD-Month-YY', '09-September-25', 'dmy', '2025-09-09'],
    ['Sept', '30 Sept 2026', 'dmy', '2026-09-30'],
    ['a time after the day', '05/04/2026 14:32:10', 'dmy', '2026-04-05'],
    ['29/02 in a leap year', '29/02/2024', 'dmy', '2024-02-29'],
  ])('reads %s', (_name, text, order, date) => {
    expect(parseDate(text, order)).toEqual({ ok: true, date });
  });

  it.each<[string, string, 'dmy' | 'mdy', string]>([
    ['29/02 in a year that is not leap', '29/02/2025', 'dmy', 'bad date "29/02/2025"; no such day'],
    ['29-Feb-2100 (not leap)', '29-Feb-2100', 'dmy', 'bad date "29-Feb-2100"; no such day'],
    ['31/04', '31/04/2026', 'dmy', 'bad date "31/04/2026"; no such day'],
    ['a month 13 read day first', '05/13/2026', 'dmy', 'bad date "05/13/2026"; no such day'],
    ['an unknown month name', '05-Apx-2026', 'dmy', 'bad date "05-Apx-2026"; expected YYYY-MM-DD'],
    ['mixed separators', '05/04-2026', 'dmy', 'bad date "05/04-2026"; expected YYYY-MM-DD'],
    ['a three-digit year', '05/04/202', 'dmy', 'bad date "05/04/202"; expected YYYY-MM-DD'],
    ['empty', '', 'dmy', 'bad date ""; expected YYYY-MM-DD'],
    ['a footer word', 'Total', 'dmy', 'bad date "Total"; expected YYYY-MM-DD'],
  ])('refuses %s', (_name, text, order, reason) => {
    expect(parseDate(text, order)).toEqual({ ok: false, reason });
  });

  // A transaction dated 2024-13-45 would sort, sum and export as a day that never was.
  it.each(['2024-13-45', '2025-02-29', '2026-04-31', '2026-00-10'])(
    'refuses the ISO day %s that does not exist',
    (text) => {
      expect(parseDate(text)).toEqual({ ok: false, reason: `bad date "${text}"; no such day` });
    },
  );

  it('tells dates from other cells in either order', () => {
    expect(looksLikeDate('12/31/2026')).toBe(true);
    expect(looksLikeDate('Opening balance')).toBe(false);
  });
});

describe('detectDateOrder', () => {
  it.each<[string, string[], string]>([
    ['a day above 12 first', ['05/04/2026', '13/04/2026'], 'dmy'],
    ['a day above 12 second', ['04/05/2026', '04/13/2026'], 'mdy'],
    ['every day at most 12 and two readings', ['05/04/2026', '06/04/2026'], 'ask'],
    ['day equal to month reads one way only', ['04/04/2026', '12/12/2026'], 'dmy'],
    ['named months decide nothing', ['05-Apr-2026'], 'dmy'],
    ['ISO decides nothing', ['2026-04-05', '2026-04-06'], 'dmy'],
    ['no values', [], 'dmy'],
  ])('%s', (_name, values, order) => {
    expect(detectDateOrder(values)).toBe(order);
  });

  it('offers two distinct examples that read two ways', () => {
    expect(
      ambiguousExamples(['04/04/2026', '05/04/2026', '05/04/2026', ' 06/04/2026', '07/04/2026']),
    ).toEqual(['05/04/2026', '06/04/2026']);
  });

  it('writes a reading for people', () => {
    expect(readableDate('2026-04-05')).toBe('5 Apr 2026');
  });
});
