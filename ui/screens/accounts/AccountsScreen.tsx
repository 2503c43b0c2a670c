import { ScreenHeader } from '../../frame/ScreenHeader';

export function AccountsScreen() {
  return <ScreenHeader eyebrow="Settings · Accounts" title="Accounts" />;
}
