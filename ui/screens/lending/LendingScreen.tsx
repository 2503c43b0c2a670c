import { ScreenHeader } from '../../frame/ScreenHeader';

export function LendingScreen() {
  return <ScreenHeader eyebrow="Varnel · Borrow/Lending" title="Borrow/Lending" />;
}
