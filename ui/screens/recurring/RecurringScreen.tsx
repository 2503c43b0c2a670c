import { ScreenHeader } from '../../frame/ScreenHeader';

export function RecurringScreen() {
  return <ScreenHeader eyebrow="Varnel · Recurring" title="Recurring" />;
}
