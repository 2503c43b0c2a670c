import { useId, useState } from 'react';
import { Link } from 'react-router';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import {
  AddCard,
  Button,
  Card,
  Chip,
  ConfirmDialog,
  InputField,
  MoneyText,
  SelectField,
} from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useConfirmedDelete, useExclusiveAction, useKeyedLoad, useRename } from '../../frame/hooks';
import { parseMoneyInput } from '../../frame/money';
import { RenameField } from '../../frame/RenameField';
import {
  ACCOUNT_KINDS,
  insertAccount,
  listAccounts,
  softDeleteAccount,
  toggleArchived,
  updateAccount,
  type Account,
} from '../../frame/tables/account';
import { accountBalances } from '../../frame/accountBalances';
import '../../frame/lists.css';

interface Loaded {
  accounts: Account[];
  balances: Map<string, number>;
}

async function loadAccounts(bookId: string): Promise<Loaded> {
  const [accounts, balances] = await Promise.all([listAccounts(bookId), accountBalances(bookId)]);
  return { accounts, balances };
}

function AccountsForBook({ bookId }: { bookId: string }) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<string>(ACCOUNT_KINDS[0]);
  const [opening, setOpening] = useState('');
  const ids = { name: useId(), kind: useId(), opening: useId() };
  const { data: shown, error, setError, reload } = useKeyedLoad(() => loadAccounts(bookId), [bookId]);
  const changes = useExclusiveAction(setError);
  const renaming = useRename(
    (id, name) => updateAccount(id, { name }),
    () => reload(true),
    setError,
  );
  // No `onError`: a failed delete speaks inside its dialog, which stays open.
  const deleting = useConfirmedDelete<Account>(
    (item) => softDeleteAccount(item.id),
    () => reload(true),
  );
  const busy = changes.busy;

  // One change at a time; a second click while one runs does nothing.
  const change = (action: () => Promise<void>) =>
    changes.run(async () => {
      await action();
      await reload(true);
    });

  const create = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    let openingBalanceMinor: number;
    try {
      openingBalanceMinor = parseMoneyInput(opening, 'opening balance');
    } catch (e) {
      setError(errorText(e));
      return;
    }
    void change(async () => {
      await insertAccount({ bookId, name: trimmed, kind, openingBalanceMinor, currencyCode: 'INR' });
      setName('');
      setOpening('');
      setKind(ACCOUNT_KINDS[0]);
    });
  };

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      <AddCard
        title="Add an account"
        submitLabel="Create"
        disabled={!name.trim()}
        busy={busy}
        onSubmit={create}
      >
        <InputField
          label="Name"
          id={ids.name}
          fieldClassName="field-grow"
          placeholder="e.g. Checking ••1234"
          maxLength={64}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <SelectField label="Kind" id={ids.kind} value={kind} onChange={(e) => setKind(e.target.value)}>
          {ACCOUNT_KINDS.map((k) => (
            <option key={k} value={k}>
              {k}
            </option>
          ))}
        </SelectField>
        <InputField
          label="Opening balance"
          id={ids.opening}
          fieldClassName="field-grow"
          className="num"
          inputMode="decimal"
          placeholder="Opening balance (e.g. 2500.50)"
          value={opening}
          onChange={(e) => setOpening(e.target.value)}
        />
      </AddCard>

      {shown === null ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : shown.accounts.length === 0 ? (
        <p className="list-note">No accounts in this book yet. Add your first one above.</p>
      ) : (
        <ul className="row-list" aria-label="Accounts">
          {shown.accounts.map((account) => {
            const archived = account.archived === 1;
            return (
              <li key={account.id}>
                <Card className={`row-card${archived ? ' row-card-dim' : ''}`} aria-label={account.name}>
                  <div className="row-main">
                    {renaming.renamingId === account.id ? (
                      <RenameField
                        initial={account.name}
                        label="Account name"
                        onSave={(n) => renaming.save(account.id, n)}
                        onCancel={renaming.cancel}
                      />
                    ) : (
                      <span className="row-name">{account.name}</span>
                    )}
                    <Chip>{account.kind}</Chip>
                    {archived && <Chip tone="warn">archived</Chip>}
                  </div>
                  <div className="row-side">
                    <span className="row-side-label">balance</span>
                    <MoneyText
                      className="row-side-value"
                      data-testid="balance"
                      value={shown.balances.get(account.id) ?? account.openingBalanceMinor}
                      opts={{ dec: 2 }}
                    />
                    <span className="hint" data-testid="opening">
                      opening <MoneyText value={account.openingBalanceMinor} />
                    </span>
                  </div>
                  <div className="row-actions">
                    {renaming.renamingId !== account.id && (
                      <Button size="small" onClick={() => renaming.start(account.id)}>
                        Rename
                      </Button>
                    )}
                    <Button
                      size="small"
                      disabled={busy}
                      onClick={() => void change(() => toggleArchived(account.id, archived))}
                    >
                      {archived ? 'Unarchive' : 'Archive'}
                    </Button>
                    <Button size="small" onClick={() => deleting.ask(account)}>
                      Delete
                    </Button>
                  </div>
                </Card>
              </li>
            );
          })}
        </ul>
      )}

      {deleting.pending && (
        <ConfirmDialog
          title="Delete account"
          message="This account vanishes from your lists. Its transactions stay in the database."
          confirmLabel="Delete"
          busy={deleting.busy}
          error={deleting.error}
          onConfirm={deleting.confirm}
          onCancel={deleting.cancel}
        />
      )}
    </>
  );
}

export function AccountsScreen() {
  return (
    <ActiveBookGate
      eyebrow="Settings · Accounts"
      title="Accounts"
      lead="Where money lives: bank, cash, card, wallet, loan, or investment. Every transaction is tied to one account. Opening balance is the starting number before any transactions land."
      noBook={
        <>
          No active book picked yet. Head over to <Link to="/settings/books">Books</Link> and create or select
          one.
        </>
      }
    >
      {(bookId) => <AccountsForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
