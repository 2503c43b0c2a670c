import { accountLabel } from './accountLabel';

export interface AccountOptionsProps {
  accounts: ReadonlyArray<{ id: string; name: string; kind: string }>;
  /** The text of a first, empty choice; none without it. */
  empty?: string;
}

/** A select's options for accounts, each as `accountLabel` shows it. */
export function AccountOptions({ accounts, empty }: AccountOptionsProps) {
  return (
    <>
      {empty !== undefined && <option value="">{empty}</option>}
      {accounts.map((a) => (
        <option key={a.id} value={a.id}>
          {accountLabel(a)}
        </option>
      ))}
    </>
  );
}
