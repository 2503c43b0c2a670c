import { MONTH_NAMES } from '../../frame/dates';
import { ScreenHeader } from '../../frame/ScreenHeader';

export function ToPayScreen() {
  const now = new Date();
  return (
    <ScreenHeader eyebrow="Varnel · To Pay" title={`${MONTH_NAMES[now.getMonth()]} ${now.getFullYear()}`} />
  );
}
