import { ScreenHeader } from '../../frame/ScreenHeader';

export function InvestmentsScreen() {
  return <ScreenHeader eyebrow="Varnel · Investments" title="Investments" />;
}
