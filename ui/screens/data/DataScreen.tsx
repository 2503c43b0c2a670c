import { useRef, useState } from 'react';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { listAccounts } from '../../frame/tables/account';
import { listBooks } from '../../frame/tables/book';
import { listCategories } from '../../frame/tables/category';
import { exportTransactionsCsv } from '../../frame/csv';
import { Button, Card } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { countTransactions, softDeleteTransactionsAtOnce } from '../../frame/tables/transaction';
import { BackupRestoreCard } from './BackupRestoreCard';
import { CsvImportWizard, type ImportOutcome } from './CsvImportWizard';
import { summaryText, type ImportCounts } from './importRun';
import '../../frame/lists.css';
import './data.css';

// One empty list, so the wizard's lookups are not rebuilt on every draw before the load answers.
const NONE: never[] = [];

async function loadBookData(bookId: string) {
  const [accounts, categories, count] = await Promise.all([
    listAccounts(bookId),
    listCategories(bookId),
    countTransactions(bookId, {}),
  ]);
  return { accounts, categories, count };
}

/** The book's name for the export file; left out when it cannot be read. */
async function bookName(bookId: string): Promise<string | undefined> {
  try {
    return (await listBooks()).find((b) => b.id === bookId)?.name;
  } catch {
    return undefined;
  }
}

function DataForBook({ bookId }: { bookId: string }) {
  const { data, error, setError, reload } = useKeyedLoad(() => loadBookData(bookId), [bookId]);
  const exporting = useExclusiveAction(setError);
  const [wizardOpen, setWizardOpen] = useState(false);
  const [summary, setSummary] = useState<{ counts: ImportCounts; outcome: ImportOutcome } | null>(null);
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

  const undoImport = () =>
    undoing.run(async () => {
      const ids = summary?.outcome.written ?? [];
      await softDeleteTransactionsAtOnce(ids);
      setSummary(null);
      setUndone(ids.length);
      importButton.current?.focus();
      await reload(true);
    }, 'undo');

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
      {summary && (
        <Card className="data-summary" role="status">
          <div className="data-summary-text">
            <span>{summaryText(summary.counts)}</span>
            {summary.outcome.note && <span className="data-summary-note">{summary.outcome.note}</span>}
          </div>
          {summary.outcome.written.length > 0 && (
            <Button size="small" onClick={() => void undoImport()} disabled={undoing.busy}>
              {undoing.busy ? 'Undoing...' : 'Undo this import'}
            </Button>
          )}
          <button
            type="button"
            className="close-button"
            aria-label="Dismiss"
            onClick={() => setSummary(null)}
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
                setSummary(null);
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
          onImported={(counts, outcome) => {
            closeWizard();
            setSummary({ counts, outcome });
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
