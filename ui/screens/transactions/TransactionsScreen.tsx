import { ScreenHeader } from '../../frame/ScreenHeader';

export function TransactionsScreen() {
  return <ScreenHeader eyebrow="Varnel · Transactions" title="Transactions" />;
}
