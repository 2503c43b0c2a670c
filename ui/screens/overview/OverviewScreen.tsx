import { MONTH_NAMES } from '../../frame/dates';
import { ScreenHeader } from '../../frame/ScreenHeader';

export function OverviewScreen() {
  const now = new Date();
  return (
    <ScreenHeader eyebrow="Varnel · Overview" title={`${MONTH_NAMES[now.getMonth()]} ${now.getFullYear()}`} />
  );
}
