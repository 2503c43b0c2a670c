import { ScreenHeader } from '../../frame/ScreenHeader';

export function LoanDetailScreen() {
  return <ScreenHeader eyebrow="Varnel · Loans" title="Loan" />;
}
