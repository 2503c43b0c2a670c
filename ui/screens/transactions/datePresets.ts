// The date presets beside From and To, and how a saved search keeps one: a search saved while a
// preset's dates are shown stores the preset's name, so "This month" saved in December is
// February's month when used in February.
import { PERIOD_LABELS, presetRange, type PeriodPreset } from '../../frame/periods';
import type { TransactionsAddress } from '../../frame/transactionsAddress';

/** The presets offered beside From and To, in this order. */
export const DATE_PRESETS: ReadonlyArray<PeriodPreset> = [
  'this-month',
  'last-month',
  'this-fy',
  'last-fy',
  'all-time',
];

/** The preset whose range the address holds today, or '' when it holds another. */
export function presetShown(
  address: Pick<TransactionsAddress, 'month' | 'from' | 'to'>,
  today: string,
): PeriodPreset | '' {
  if (address.month !== '') return '';
  return (
    DATE_PRESETS.find((p) => {
      const r = presetRange(p, today);
      return r.from === address.from && r.to === address.to;
    }) ?? ''
  );
}

/** The address parameter a saved search keeps its preset in. */
const PERIOD = 'period';

const isPreset = (name: string): name is PeriodPreset => Object.hasOwn(PERIOD_LABELS, name);

/** What a saved search stores for the filter shown: a preset's dates become its name. */
export function filterToSave(search: string, today: string): string {
  const params = new URLSearchParams(search);
  const preset = presetShown(
    { month: params.get('month') ?? '', from: params.get('from') ?? '', to: params.get('to') ?? '' },
    today,
  );
  // "All time" sets no dates: nothing to keep.
  if (preset === '' || preset === 'all-time') return search;
  params.delete('from');
  params.delete('to');
  params.set(PERIOD, preset);
  return `?${params.toString()}`;
}

/** The filter a saved search puts in place today: its preset, if any, as today's dates. */
export function filterToUse(saved: string, today: string): string {
  const params = new URLSearchParams(saved);
  const preset = params.get(PERIOD);
  if (preset === null) return saved;
  params.delete(PERIOD);
  if (isPreset(preset)) {
    const range = presetRange(preset, today);
    if (range.from !== '') params.set('from', range.from);
    if (range.to !== '') params.set('to', range.to);
  }
  const text = params.toString();
  return text === '' ? '' : `?${text}`;
}
