import { ScreenHeader } from '../../frame/ScreenHeader';

export function LoansScreen() {
  return <ScreenHeader eyebrow="Varnel · Loans" title="Loans" />;
}
