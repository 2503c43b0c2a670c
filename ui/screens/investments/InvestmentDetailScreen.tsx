import { ScreenHeader } from '../../frame/ScreenHeader';

export function InvestmentDetailScreen() {
  return <ScreenHeader eyebrow="Varnel · Investments" title="Investment" />;
}
