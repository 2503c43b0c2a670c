import { ScreenHeader } from '../../frame/ScreenHeader';

export function LendingDetailScreen() {
  return <ScreenHeader eyebrow="Varnel · Borrow/Lending" title="Lending entry" />;
}
