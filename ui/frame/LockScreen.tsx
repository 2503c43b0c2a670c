import { useId, useState } from 'react';
import { invokeCommand } from './commands';
import { Button } from './elements/Button';
import { BrandMark } from './BrandMark';
import { errorText } from './errors';

export const MIN_PASSPHRASE = 10;

/** The first failed check of a submission, or null when it may go to the back end. */
export function lockScreenCheck(setup: boolean, passphrase: string, confirmation: string): string | null {
  if (setup) {
    if ([...passphrase].length < MIN_PASSPHRASE) return `Use at least ${MIN_PASSPHRASE} characters.`;
    if (confirmation !== passphrase) return 'The two passphrases do not match.';
  } else if (passphrase === '') {
    return 'Enter your passphrase.';
  }
  return null;
}

export interface LockScreenProps {
  needsSetup: boolean;
  onUnlocked(): void;
}

export function LockScreen({ needsSetup, onUnlocked }: LockScreenProps) {
  const [passphrase, setPassphrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [remember, setRemember] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const ids = { pass: useId(), confirm: useId(), remember: useId(), hint: useId(), title: useId() };

  const submit = async () => {
    setError('');
    const problem = lockScreenCheck(needsSetup, passphrase, confirmation);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    try {
      await invokeCommand(needsSetup ? 'db_setup_portable' : 'db_unlock', { passphrase, remember });
      // Stays busy until the boot gate replaces this screen.
      onUnlocked();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <main className="lock-page">
      <section className="card lock-card" aria-labelledby={ids.title}>
        <div className="lock-brand">
          <BrandMark size={30} />
          <span className="eyebrow">Varnel · Portable</span>
        </div>
        <h1 className="lock-title" id={ids.title}>
          {needsSetup ? 'Set a master passphrase' : 'Unlock Varnel'}
        </h1>
        <p className="lead">
          {needsSetup
            ? 'This portable Varnel is locked with a passphrase you choose. It is the only way to open your data, and it travels with the data to any computer. There is no way to recover it if you forget it, so store it somewhere safe.'
            : 'Enter the master passphrase for this portable Varnel to open your data.'}
        </p>
        {error && (
          <div className="error-box" role="alert">
            {error}
          </div>
        )}
        <form
          className="lock-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!busy) void submit();
          }}
        >
          <label className="field" htmlFor={ids.pass}>
            <span className="field-label">Master passphrase</span>
            <input
              id={ids.pass}
              className="input"
              type="password"
              autoComplete={needsSetup ? 'new-password' : 'current-password'}
              spellCheck={false}
              autoFocus
              value={passphrase}
              onChange={(e) => setPassphrase(e.target.value)}
            />
          </label>
          {needsSetup && (
            <label className="field" htmlFor={ids.confirm}>
              <span className="field-label">Confirm passphrase</span>
              <input
                id={ids.confirm}
                className="input"
                type="password"
                autoComplete="new-password"
                spellCheck={false}
                value={confirmation}
                onChange={(e) => setConfirmation(e.target.value)}
              />
            </label>
          )}
          <div className="check-row">
            <input
              id={ids.remember}
              type="checkbox"
              checked={remember}
              aria-describedby={ids.hint}
              onChange={(e) => setRemember(e.target.checked)}
            />
            <div>
              <label htmlFor={ids.remember}>Remember on this computer</label>
              <p className="hint" id={ids.hint}>
                Skip the passphrase next time on this machine. Leave off on a shared or public computer.
              </p>
            </div>
          </div>
          <Button
            variant="primary"
            type="submit"
            className="lock-submit"
            disabled={busy || passphrase === ''}
            aria-busy={busy}
          >
            {needsSetup ? (busy ? 'Setting up...' : 'Create and open') : busy ? 'Unlocking...' : 'Unlock'}
          </Button>
        </form>
      </section>
    </main>
  );
}
