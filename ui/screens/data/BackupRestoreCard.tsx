import { useId, useRef, useState } from 'react';
import { openFileDialog, saveFileDialog } from '../../frame/dialogs';
import { Backdrop, Button, Card, useEscapeKey } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import {
  BACKUP_FILTERS,
  backupDatabase,
  backupFileName,
  backupPassphraseProblem,
  importDatabase,
  importNameSuffix,
  reloadInterface,
  revertToSnapshot,
} from './backup';

type Mode = 'none' | 'backup' | 'import';

const SAVED_NOTICE =
  "Backup saved. Keep both the file and the passphrase safe. The passphrase can't be recovered, and without it the backup can't be opened.";

/** Backup of the whole database, import of a backup as new books, and undo of that import. */
export function BackupRestoreCard() {
  const [mode, setMode] = useState<Mode>('none');
  const [passphrase, setPassphrase] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [importedBooks, setImportedBooks] = useState<number | null>(null);
  const opener = useRef<HTMLButtonElement | null>(null);
  const backupButton = useRef<HTMLButtonElement>(null);
  const importButton = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const ids = { passphrase: useId(), confirmation: useId() };

  const open = (next: Mode) => {
    setNotice('');
    setError('');
    setPassphrase('');
    setConfirmation('');
    opener.current = next === 'backup' ? backupButton.current : importButton.current;
    setMode(next);
  };

  const finished = importedBooks !== null;

  /** ×, Escape and the backdrop: close a form (not while busy); the finished view reloads. */
  const leave = () => {
    if (busy) return;
    if (finished) return reloadInterface();
    setMode('none');
    setPassphrase('');
    setConfirmation('');
    setError('');
    opener.current?.focus();
  };
  useEscapeKey(leave, mode !== 'none' && !busy);

  const createBackup = async () => {
    setError('');
    const problem = backupPassphraseProblem(passphrase, confirmation);
    if (problem) return setError(problem);
    setBusy(true);
    try {
      const path = await saveFileDialog({
        title: 'Save Varnel backup',
        defaultPath: backupFileName(),
        filters: BACKUP_FILTERS,
      });
      if (path === null) return;
      await backupDatabase(path, passphrase);
      setNotice(SAVED_NOTICE);
      setPassphrase('');
      setConfirmation('');
      setMode('none');
      opener.current?.focus();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const importBackup = async () => {
    setError('');
    if (passphrase === '') return setError("Enter the backup's passphrase.");
    setBusy(true);
    try {
      const path = await openFileDialog({
        title: 'Choose a Varnel backup',
        filters: BACKUP_FILTERS,
        multiple: false,
        directory: false,
      });
      if (typeof path !== 'string' || path === '') return setError('No backup file was selected.');
      const books = await importDatabase(path, passphrase, importNameSuffix());
      setPassphrase('');
      setImportedBooks(books);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const undo = async () => {
    setError('');
    setBusy(true);
    try {
      await revertToSnapshot();
      reloadInterface();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const submit = () => {
    if (busy) return;
    if (mode === 'backup') void createBackup();
    else if (mode === 'import' && !finished) void importBackup();
  };

  const errorBox = error && (
    <div className="error-box" role="alert">
      {error}
    </div>
  );

  let dialog = null;
  if (mode !== 'none') {
    const heading = mode === 'backup' ? 'Back up everything' : 'Import from backup';
    dialog = (
      <Backdrop onDismiss={leave} locked={busy}>
        <form
          className="card dialog backup-modal"
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          aria-busy={busy}
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <div className="dialog-head">
            <div className="eyebrow" id={titleId}>
              {heading}
            </div>
            <button type="button" className="close-button" aria-label="Close" onClick={leave} disabled={busy}>
              ×
            </button>
          </div>
          {finished ? (
            <p className="backup-note">
              <strong>
                Imported {importedBooks} {importedBooks === 1 ? 'book' : 'books'}.
              </strong>{' '}
              They were added as new books, tagged with today&apos;s date. Your existing books were not
              changed. A safety snapshot was saved first, so you can undo this.
            </p>
          ) : mode === 'backup' ? (
            <>
              <p className="backup-note">
                Choose a passphrase to encrypt the backup file. You&apos;ll need this exact passphrase to
                import it later. <strong>It can&apos;t be recovered</strong>, so store it somewhere safe.
              </p>
              <div className="field">
                <label className="field-label" htmlFor={ids.passphrase}>
                  Passphrase
                </label>
                <input
                  id={ids.passphrase}
                  className="input"
                  type="password"
                  autoComplete="new-password"
                  placeholder="at least 8 characters"
                  autoFocus
                  value={passphrase}
                  disabled={busy}
                  onChange={(e) => setPassphrase(e.target.value)}
                />
              </div>
              <div className="field">
                <label className="field-label" htmlFor={ids.confirmation}>
                  Confirm passphrase
                </label>
                <input
                  id={ids.confirmation}
                  className="input"
                  type="password"
                  autoComplete="new-password"
                  placeholder="re-enter the passphrase"
                  value={confirmation}
                  disabled={busy}
                  onChange={(e) => setConfirmation(e.target.value)}
                />
              </div>
            </>
          ) : (
            <>
              <p className="backup-note">
                This adds the backup&apos;s books to your current data as <strong>new books</strong>. It does
                not change or delete anything you already have. A safety snapshot is saved first, so you can
                undo it.
              </p>
              <div className="field">
                <label className="field-label" htmlFor={ids.passphrase}>
                  Passphrase
                </label>
                <input
                  id={ids.passphrase}
                  className="input"
                  type="password"
                  autoComplete="off"
                  placeholder="the backup's passphrase"
                  autoFocus
                  value={passphrase}
                  disabled={busy}
                  onChange={(e) => setPassphrase(e.target.value)}
                />
              </div>
            </>
          )}
          {errorBox}
          <div className="dialog-footer">
            {finished ? (
              <>
                <Button onClick={() => void undo()} disabled={busy}>
                  {busy ? 'Undoing...' : 'Undo this import'}
                </Button>
                <Button variant="primary" onClick={reloadInterface} disabled={busy} autoFocus>
                  Reload
                </Button>
              </>
            ) : (
              <>
                <Button onClick={leave} disabled={busy}>
                  Cancel
                </Button>
                {mode === 'backup' ? (
                  <Button variant="accent" type="submit" disabled={busy}>
                    {busy ? 'Saving...' : 'Create backup'}
                  </Button>
                ) : (
                  <Button variant="primary" type="submit" disabled={busy}>
                    {busy ? 'Importing...' : 'Import'}
                  </Button>
                )}
              </>
            )}
          </div>
        </form>
      </Backdrop>
    );
  }

  return (
    <Card className="backup-card">
      <h2 className="card-title">Backup &amp; Restore</h2>
      <p className="hint">
        Save your <strong>whole</strong> Varnel to one encrypted file you can move to another computer: books,
        accounts, categories, loans, investments and transactions. Import adds a backup&apos;s books alongside
        your current ones, without changing anything you already have.
      </p>
      <div className="button-row">
        <Button ref={backupButton} variant="accent" onClick={() => open('backup')}>
          Back up everything
        </Button>
        <Button ref={importButton} onClick={() => open('import')}>
          Import from backup
        </Button>
      </div>
      {notice && (
        <p className="backup-notice" role="status">
          {notice}
        </p>
      )}
      {dialog}
    </Card>
  );
}
