import { useId, useMemo, useRef, useState } from 'react';
import type { Account } from '../../frame/accounts';
import type { Category } from '../../frame/categories';
import { parseCsv } from '../../frame/csv';
import { Backdrop, Button, useEscapeKey } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import {
  insertTransaction,
  restoreTransaction,
  transactionState,
  type TransactionType,
} from '../../frame/transactions';
import {
  autoMap,
  defaultAccountChoices,
  emptyMapping,
  invalidLines,
  lookupIndex,
  SKIP,
  TARGETS,
  TRANSACTION_TYPES,
  validateRecords,
  type ColumnMapping,
  type Target,
} from './csvMapping';
import { importRecords, type ImportCounts } from './importRun';

export interface CsvImportWizardProps {
  bookId: string;
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  /** After a finished run; the owner closes the wizard and shows the summary. */
  onImported(counts: ImportCounts): void;
  /** After a run that stopped part-way, so the owner can reload what changed. */
  onStopped(): void;
  onClose(): void;
}

// Redrawing the bar after every record would cost more than the writes; a few times a second is
// enough to show the run moving.
const PROGRESS_INTERVAL_MS = 100;

export function CsvImportWizard({
  bookId,
  accounts,
  categories,
  onImported,
  onStopped,
  onClose,
}: CsvImportWizardProps) {
  const [records, setRecords] = useState<Record<string, string>[]>([]);
  const [fileName, setFileName] = useState('');
  const [headers, setHeaders] = useState<string[]>([]);
  const [mapping, setMapping] = useState<ColumnMapping>(emptyMapping);
  const [defaultAccountId, setDefaultAccountId] = useState('');
  const [defaultType, setDefaultType] = useState<TransactionType>('expense');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const ids = { account: useId(), type: useId(), map: useId() };

  const close = () => {
    if (!busy) onClose();
  };
  useEscapeKey(close, !busy);

  const indexes = useMemo(
    () => ({ accounts: lookupIndex(accounts), categories: lookupIndex(categories) }),
    [accounts, categories],
  );
  const context = useMemo(
    () => ({ mapping, ...indexes, defaultAccountId, defaultType }),
    [mapping, indexes, defaultAccountId, defaultType],
  );
  const validation = useMemo(() => validateRecords(records, context), [records, context]);
  const choices = useMemo(() => defaultAccountChoices(accounts), [accounts]);

  const chooseFile = async (file: File | undefined) => {
    if (!file) return;
    setError('');
    try {
      const parsed = parseCsv(await file.text());
      if (parsed.length === 0) {
        setError('File is empty or has no data rows.');
        return;
      }
      const names = Object.keys(parsed[0] ?? {});
      setRecords(parsed);
      setFileName(file.name);
      setHeaders(names);
      setMapping(autoMap(names));
    } catch (e) {
      setError(errorText(e));
    }
  };

  const mappedMissing = mapping.date === SKIP || mapping.amount === SKIP;
  const canImport = !busy && records.length > 0 && validation.valid.length > 0 && !mappedMissing;

  const runImport = async () => {
    if (!canImport) return;
    setBusy(true);
    setError('');
    const checked = validateRecords(records, context);
    setProgress({ done: 0, total: checked.valid.length });
    let shownAt = 0;
    try {
      const counts = await importRecords(
        bookId,
        checked.valid,
        checked.invalid.length,
        { transactionState, restoreTransaction, insertTransaction },
        (done, total) => {
          const now = performance.now();
          if (done === total || now - shownAt >= PROGRESS_INTERVAL_MS) {
            shownAt = now;
            setProgress({ done, total });
          }
        },
      );
      onImported(counts);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      setProgress(null);
      onStopped();
    }
  };

  const setTarget = (target: Target, header: string) => setMapping((m) => ({ ...m, [target]: header }));
  const lines = invalidLines(validation.invalid);

  return (
    <Backdrop onDismiss={close} locked={busy}>
      <div className="card import-card" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <div className="dialog-head">
          <h2 className="card-title" id={titleId}>
            Import transactions from CSV
          </h2>
          <button type="button" className="close-button" aria-label="Close" onClick={close} disabled={busy}>
            ×
          </button>
        </div>
        {error && (
          <div className="error-box" role="alert">
            {error}
          </div>
        )}

        <section className="import-step" aria-labelledby={`${titleId}-1`}>
          <h3 className="import-step-title" id={`${titleId}-1`}>
            1 · Pick a CSV file
          </h3>
          <div className="button-row">
            <input
              ref={fileInput}
              type="file"
              accept=".csv,text/csv"
              className="data-file-input"
              tabIndex={-1}
              aria-hidden="true"
              onChange={(e) => {
                void chooseFile(e.target.files?.[0]);
                // Choosing the same file again still counts as a choice.
                e.target.value = '';
              }}
            />
            <Button onClick={() => fileInput.current?.click()} disabled={busy} autoFocus>
              {records.length > 0 ? 'Choose a different file' : 'Choose CSV file'}
            </Button>
            {fileName && <span className="import-file-name">{fileName}</span>}
          </div>
          {records.length > 0 && (
            <p className="hint">
              {records.length} rows · {headers.length} columns
            </p>
          )}
        </section>

        {records.length > 0 && (
          <>
            <section className="import-step" aria-labelledby={`${titleId}-2`}>
              <h3 className="import-step-title" id={`${titleId}-2`}>
                2 · Map columns
              </h3>
              <div className="import-map">
                {TARGETS.map(({ target, label, required }) => (
                  <div className="field" key={target}>
                    <label className="field-label" htmlFor={`${ids.map}-${target}`}>
                      {label}
                      {required ? ' *' : ''}
                    </label>
                    <select
                      id={`${ids.map}-${target}`}
                      className="select"
                      value={mapping[target]}
                      disabled={busy}
                      onChange={(e) => setTarget(target, e.target.value)}
                    >
                      <option value={SKIP}>(skip)</option>
                      {headers.map((h) => (
                        <option key={h} value={h}>
                          {h}
                        </option>
                      ))}
                    </select>
                  </div>
                ))}
                <div className="field">
                  <label className="field-label" htmlFor={ids.account}>
                    Default account (fallback)
                  </label>
                  <select
                    id={ids.account}
                    className="select"
                    value={defaultAccountId}
                    disabled={busy}
                    onChange={(e) => setDefaultAccountId(e.target.value)}
                  >
                    <option value="">—</option>
                    {choices.map((a) => (
                      <option key={a.id} value={a.id}>
                        {a.label}
                      </option>
                    ))}
                  </select>
                </div>
                <div className="field">
                  <label className="field-label" htmlFor={ids.type}>
                    Default type (fallback)
                  </label>
                  <select
                    id={ids.type}
                    className="select"
                    value={defaultType}
                    disabled={busy}
                    onChange={(e) => setDefaultType(e.target.value as TransactionType)}
                  >
                    {TRANSACTION_TYPES.map((t) => (
                      <option key={t} value={t}>
                        {t}
                      </option>
                    ))}
                  </select>
                </div>
              </div>
            </section>

            <section className="import-step" aria-labelledby={`${titleId}-3`}>
              <h3 className="import-step-title" id={`${titleId}-3`}>
                3 · Preview
              </h3>
              <p className="import-counts">
                <span className="import-valid">{validation.valid.length} valid</span>
                {validation.invalid.length > 0 && (
                  <span className="import-invalid">{validation.invalid.length} invalid</span>
                )}
              </p>
              {lines.length > 0 && (
                <details className="import-invalid-rows">
                  <summary>Show invalid rows</summary>
                  <ul>
                    {lines.map((line, i) => (
                      <li key={i}>{line}</li>
                    ))}
                  </ul>
                </details>
              )}
            </section>
          </>
        )}

        <div className="dialog-footer">
          {progress && (
            <div className="import-progress">
              <progress
                max={Math.max(progress.total, 1)}
                value={progress.done}
                aria-label="Records imported"
                aria-valuetext={`${progress.done} of ${progress.total}`}
              />
              <span className="hint" aria-hidden="true">
                {progress.done} of {progress.total}
              </span>
            </div>
          )}
          <Button onClick={close} disabled={busy}>
            Cancel
          </Button>
          <Button variant="primary" onClick={() => void runImport()} disabled={!canImport}>
            {busy ? 'Importing…' : `Import ${validation.valid.length} rows`}
          </Button>
        </div>
      </div>
    </Backdrop>
  );
}
