import { useRef, useState } from 'react';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { listAccounts } from '../../frame/tables/account';
import { listBooks } from '../../frame/tables/book';
import { listCategories } from '../../frame/tables/category';
import { exportTransactionsCsv } from '../../frame/csv';
import { Button, Card } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import {
  closeCsvImport,
  lastCsvImport,
  undoCsvImport,
  type LastCsvImport,
} from '../../frame/tables/csvImport';
import { countTransactions } from '../../frame/tables/transaction';
import { BackupRestoreCard } from './BackupRestoreCard';
import { CsvImportWizard } from './CsvImportWizard';
import { summaryText } from './importRun';
import '../../frame/lists.css';
import './data.css';

// One empty list, so the wizard's lookups are not rebuilt on every draw before the load answers.
const NONE: never[] = [];

async function loadBookData(bookId: string) {
  const [accounts, categories, count, last] = await Promise.all([
    listAccounts(bookId),
    listCategories(bookId),
    countTransactions(bookId, {}),
    lastCsvImport(bookId),
  ]);
  return { accounts, categories, count, last };
}

/** The book's name for the export file; left out when it cannot be read. */
async function bookName(bookId: string): Promise<string | undefined> {
  try {
    return (await listBooks()).find((b) => b.id === bookId)?.name;
  } catch {
    return undefined;
  }
}

/** The last import's summary, as it was shown when it finished. */
function lastImportText(run: LastCsvImport): string {
  if (run.counts) return summaryText(run.counts);
  const rows = run.live === 1 ? 'transaction from it is' : 'transactions from it are';
  return `The last import stopped before it finished: ${run.live} ${rows} in this book.`;
}

function DataForBook({ bookId }: { bookId: string }) {
  const { data, error, setError, reload } = useKeyedLoad(() => loadBookData(bookId), [bookId]);
  const exporting = useExclusiveAction(setError);
  const [wizardOpen, setWizardOpen] = useState(false);
  // The note of this visit's import (a mapping not saved); the counts and the undo live in the database.
  const [note, setNote] = useState('');
  const [undone, setUndone] = useState<number | null>(null);
  const undoing = useExclusiveAction(setError);
  const importButton = useRef<HTMLButtonElement>(null);
  const count = data?.count ?? 0;

  const exportCsv = () =>
    exporting.run(async () => {
      const name = await bookName(bookId);
      await exportTransactionsCsv({
        bookId,
        filters: {},
        accounts: data?.accounts ?? NONE,
        categories: data?.categories ?? NONE,
        bookName: name,
      });
      setError('');
    }, 'export');

  const last = wizardOpen ? null : (data?.last ?? null);
  const undoImport = (run: LastCsvImport) =>
    undoing.run(async () => {
      const removed = await undoCsvImport(bookId, run.id);
      setNote('');
      setUndone(removed);
      importButton.current?.focus();
      await reload(true);
    }, 'undo');

  const dismiss = (run: LastCsvImport) =>
    undoing.run(async () => {
      await closeCsvImport(run.id);
      setNote('');
      await reload(true);
    }, 'dismiss');

  const closeWizard = () => {
    setWizardOpen(false);
    importButton.current?.focus();
  };

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {last && (
        <Card className="data-summary" role="status">
          <div className="data-summary-text">
            <span>{lastImportText(last)}</span>
            {note && <span className="data-summary-note">{note}</span>}
          </div>
          {last.live > 0 && (
            <Button size="small" onClick={() => void undoImport(last)} disabled={undoing.busy}>
              {undoing.running === 'undo' ? 'Undoing...' : 'Undo this import'}
            </Button>
          )}
          <button
            type="button"
            className="close-button"
            aria-label="Dismiss"
            onClick={() => void dismiss(last)}
            disabled={undoing.busy}
          >
            ×
          </button>
        </Card>
      )}
      {undone !== null && (
        <Card className="data-summary" role="status">
          <span>
            Import undone: {undone} {undone === 1 ? 'transaction' : 'transactions'} removed.
          </span>
          <button type="button" className="close-button" aria-label="Dismiss" onClick={() => setUndone(null)}>
            ×
          </button>
        </Card>
      )}
      <div className="data-row">
        <Card className="data-card">
          <h2 className="card-title">Export</h2>
          <p className="hint">
            Download every transaction in <strong>this book</strong> as a CSV file. Currently {count}{' '}
            {count === 1 ? 'transaction' : 'transactions'}.
          </p>
          <div className="button-row">
            <Button onClick={() => void exportCsv()} disabled={exporting.busy || count === 0}>
              {exporting.busy ? 'Exporting...' : 'Export CSV'}
            </Button>
          </div>
        </Card>
        <Card className="data-card">
          <h2 className="card-title">Import</h2>
          <p className="hint">
            Bring in transactions from a CSV file. The wizard auto-detects a Varnel export, or lets you map
            columns from a bank statement.
          </p>
          <div className="button-row">
            <Button
              ref={importButton}
              variant="accent"
              onClick={() => {
                setNote('');
                setUndone(null);
                setWizardOpen(true);
              }}
            >
              Import CSV
            </Button>
          </div>
        </Card>
      </div>
      <div className="data-row">
        <BackupRestoreCard />
      </div>
      {wizardOpen && (
        <CsvImportWizard
          bookId={bookId}
          accounts={data?.accounts ?? NONE}
          categories={data?.categories ?? NONE}
          onImported={(_counts, outcome) => {
            closeWizard();
            setNote(outcome.note);
            void reload(true);
          }}
          onStopped={() => void reload(true)}
          onClose={closeWizard}
        />
      )}
    </>
  );
}

export function DataScreen() {
  return (
    <div className="data">
      <ActiveBookGate
        eyebrow="Settings · Import & export"
        title="Import & export"
        lead={
          <>
            CSV is for moving <strong>transactions</strong> in and out of this book (for a spreadsheet or your
            accountant). To save or move your <strong>whole</strong> Varnel without loss, use Backup &amp;
            Restore below.
          </>
        }
      >
        {(bookId) => <DataForBook bookId={bookId} />}
      </ActiveBookGate>
    </div>
  );
}
