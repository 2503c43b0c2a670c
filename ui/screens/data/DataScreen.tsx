import { ScreenHeader } from '../../frame/ScreenHeader';

export function DataScreen() {
  return <ScreenHeader eyebrow="Settings · Import & export" title="Import & export" />;
}
