import { useId, useMemo, useRef, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { parseCsvRows } from '../../frame/csv';
import { Backdrop, Button, InputField, SelectField, useEscapeKey } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useKeyedLoad } from '../../frame/hooks';
import {
  insertTransaction,
  insertTransactionsAtOnce,
  restoreTransaction,
  transactionState,
  type TransactionType,
} from '../../frame/tables/transaction';
import { CategoryRulesEditor } from './CategoryRulesEditor';
import {
  amountAndDateMapped,
  autoMap,
  defaultAccountChoices,
  emptyMapping,
  invalidLines,
  isBalanceHeader,
  lookupIndex,
  SKIP,
  TARGETS,
  TRANSACTION_TYPES,
  validateRecords,
  type ColumnMapping,
  type Target,
} from './csvMapping';
import { DateOrderQuestion } from './DateOrderQuestion';
import { ImportPreview } from './ImportPreview';
import { importRecords, type ImportCounts } from './importRun';
import { ruleBook, type CategoryRule } from './statement/categoryRules';
import { detectTable, dropBalanceLines, trimUndated, type StatementTable } from './statement/detectTable';
import type { Existing } from './statement/duplicates';
import { loadExisting, loadRules } from './statement/load';
import { ambiguousExamples, detectDateOrder, type DateOrder } from './statement/parseDate';
import { accountRanges, matchRows, previewRows, rangesKey } from './statement/plan';
import {
  decodeMapping,
  encodeMapping,
  mappingKey,
  NAME_MAX,
  rulesKey,
  type SavedMapping,
} from './statement/savedMapping';
import { readSetting, writeSetting } from '../../frame/tables/schemaMeta';

/** What the owner gets after a finished run, besides the counts. */
export interface ImportOutcome {
  /** Ids the run inserted or restored: what "Undo this import" takes back. */
  written: string[];
  /** A failure after the rows were written (saving the mapping), '' when none. */
  note: string;
}

export interface CsvImportWizardProps {
  bookId: string;
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  /** After a finished run; the owner closes the wizard and shows the summary. */
  onImported(counts: ImportCounts, outcome: ImportOutcome): void;
  /** After a run that stopped part-way, so the owner can reload what changed. */
  onStopped(): void;
  onClose(): void;
}

// Redrawing the bar after every record would cost more than the writes; a few times a second is
// enough to show the run moving.
const PROGRESS_INTERVAL_MS = 100;
const NO_RULES: CategoryRule[] = [];
const NO_ROWS: ReadonlyMap<string, Existing[]> = new Map();

const lines = (n: number) => `${n} ${n === 1 ? 'line' : 'lines'}`;

/** "2 lines above the table, 1 line below it, 1 balance line", or '' when nothing was skipped. */
function skippedText(above: number, below: number, balances: number): string {
  return [
    above > 0 ? `${lines(above)} above the table` : '',
    below > 0 ? `${lines(below)} below it` : '',
    balances > 0 ? `${balances} balance ${balances === 1 ? 'line' : 'lines'}` : '',
  ]
    .filter(Boolean)
    .join(', ');
}

export function CsvImportWizard({
  bookId,
  accounts,
  categories,
  onImported,
  onStopped,
  onClose,
}: CsvImportWizardProps) {
  const [table, setTable] = useState<StatementTable | null>(null);
  const [fileName, setFileName] = useState('');
  const [mapping, setMapping] = useState<ColumnMapping>(emptyMapping);
  const [defaultAccountId, setDefaultAccountId] = useState('');
  const [defaultType, setDefaultType] = useState<TransactionType>('expense');
  const [answeredOrder, setAnsweredOrder] = useState<DateOrder | null>(null);
  const [offered, setOffered] = useState<SavedMapping | null>(null);
  const [mappingName, setMappingName] = useState('');
  const [choices, setChoices] = useState<ReadonlyMap<number, boolean>>(new Map());
  const [ownRules, setOwnRules] = useState<CategoryRule[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const ids = { account: useId(), type: useId(), map: useId(), name: useId() };

  const close = () => {
    if (!busy) onClose();
  };
  useEscapeKey(close, !busy);

  const rules = useKeyedLoad(() => loadRules(bookId), [bookId]);
  const own = ownRules ?? rules.data?.own ?? NO_RULES;
  const book = useMemo(() => ruleBook(own, rules.data?.learned ?? NO_RULES), [own, rules.data]);

  const indexes = useMemo(
    () => ({ accounts: lookupIndex(accounts), categories: lookupIndex(categories) }),
    [accounts, categories],
  );
  const dateHeader = mapping.date === SKIP ? null : mapping.date;
  const amountHeaders = [mapping.amount, mapping.debit, mapping.credit]
    .filter((h) => h !== SKIP)
    .join('\u0000');
  const trimmed = useMemo(() => {
    const dated = trimUndated(table?.rows ?? [], dateHeader);
    const real = dropBalanceLines(dated.rows, amountHeaders === '' ? [] : amountHeaders.split('\u0000'));
    return { rows: real.rows, above: dated.above, below: dated.below, balances: real.dropped };
  }, [table, dateHeader, amountHeaders]);
  const dateValues = useMemo(
    () => (dateHeader === null ? [] : trimmed.rows.map((r) => r.record[dateHeader] ?? '')),
    [trimmed, dateHeader],
  );
  const detectedOrder = useMemo(() => detectDateOrder(dateValues), [dateValues]);
  const needsOrder = detectedOrder === 'ask' && answeredOrder === null;
  const dateOrder: DateOrder = detectedOrder === 'ask' ? (answeredOrder ?? 'dmy') : detectedOrder;

  const context = useMemo(
    () => ({ mapping, ...indexes, defaultAccountId, defaultType, dateOrder, rules: book }),
    [mapping, indexes, defaultAccountId, defaultType, dateOrder, book],
  );
  const validation = useMemo(
    () =>
      validateRecords(
        trimmed.rows.map((r) => r.record),
        context,
        (i) => trimmed.rows[i]?.line ?? i + 2,
      ),
    [trimmed, context],
  );
  const ranges = useMemo(() => accountRanges(validation.valid), [validation]);
  const key = rangesKey(ranges);
  const existing = useKeyedLoad(() => loadExisting(bookId, ranges), [bookId, key]);
  const matches = useMemo(
    () => matchRows(validation.valid, existing.data ?? NO_ROWS),
    [validation, existing.data],
  );
  const preview = useMemo(
    () => previewRows(validation.valid, validation.validLines, matches, choices),
    [validation, matches, choices],
  );
  const toWrite = useMemo(() => preview.filter((p) => !p.skip).map((p) => p.row), [preview]);
  const repeats = preview.filter((p) => p.match).length;
  const accountChoices = useMemo(() => defaultAccountChoices(accounts), [accounts]);
  const balanceHeaders = (table?.headers ?? []).filter(isBalanceHeader);
  const learnedInUse = useMemo(() => {
    const used = new Set(toWrite.flatMap((r) => (r.rule ? [r.rule] : [])));
    return (rules.data?.learned ?? NO_RULES).filter(
      (r) => used.has(r.pattern) && !own.some((o) => o.pattern === r.pattern),
    );
  }, [toWrite, rules.data, own]);

  const applySaved = (saved: SavedMapping) => {
    setMapping(saved.mapping);
    setAnsweredOrder(saved.dateOrder);
    if (accountChoices.some((a) => a.id === saved.defaultAccountId))
      setDefaultAccountId(saved.defaultAccountId);
    setDefaultType(saved.defaultType);
    setMappingName(saved.name);
  };

  const chooseFile = async (file: File | undefined) => {
    if (!file) return;
    setError('');
    try {
      const found = detectTable(parseCsvRows((await file.text()).replace(/^\uFEFF/, '')));
      if (!found || found.rows.length === 0) {
        setError('File is empty or has no data rows.');
        return;
      }
      let saved: SavedMapping | null = null;
      try {
        const stored = await readSetting(mappingKey(found.headers));
        saved = stored === null ? null : decodeMapping(stored, found.headers);
      } catch (e) {
        // The file is still worth reading; only the offer of a saved mapping is lost.
        setError(`Saved mappings could not be read: ${errorText(e)}`);
      }
      setTable(found);
      setFileName(file.name);
      setChoices(new Map());
      setAnsweredOrder(null);
      setOffered(saved);
      if (saved) applySaved(saved);
      else {
        setMapping(autoMap(found.headers));
        setMappingName('');
      }
    } catch (e) {
      setError(errorText(e));
    }
  };

  const mapByHand = () => {
    if (!table) return;
    setOffered(null);
    setMapping(autoMap(table.headers));
    setAnsweredOrder(null);
  };

  const saveRules = async (next: CategoryRule[]) => {
    setOwnRules(next);
    try {
      await writeSetting(rulesKey(bookId), JSON.stringify(next));
    } catch (e) {
      setError(`The rules were not saved: ${errorText(e)}`);
    }
  };

  const checking = existing.loading && ranges.size > 0;
  const canImport =
    !busy &&
    table !== null &&
    toWrite.length > 0 &&
    amountAndDateMapped(mapping) &&
    !needsOrder &&
    !checking &&
    existing.error === '';

  const runImport = async () => {
    if (!canImport || !table) return;
    setBusy(true);
    setError('');
    setProgress({ done: 0, total: toWrite.length });
    let shownAt = 0;
    const written: string[] = [];
    try {
      const counts = await importRecords(
        bookId,
        toWrite,
        validation.invalid.length,
        {
          transactionState,
          restoreTransaction,
          insertTransaction,
          insertMany: (b, rows) => insertTransactionsAtOnce(b, rows),
        },
        (done, total) => {
          const now = performance.now();
          if (done === total || now - shownAt >= PROGRESS_INTERVAL_MS) {
            shownAt = now;
            setProgress({ done, total });
          }
        },
        { skipped: preview.length - toWrite.length, written },
      );
      let note = '';
      const name = mappingName.trim().slice(0, NAME_MAX);
      if (name !== '') {
        try {
          await writeSetting(
            mappingKey(table.headers),
            encodeMapping({ name, mapping, dateOrder, defaultAccountId, defaultType }),
          );
        } catch (e) {
          note = `The mapping "${name}" was not saved: ${errorText(e)}`;
        }
      }
      onImported(counts, { written, note });
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      setProgress(null);
      onStopped();
    }
  };

  const setTarget = (target: Target, header: string) => setMapping((m) => ({ ...m, [target]: header }));
  const setSkip = (line: number, skip: boolean) => setChoices((c) => new Map(c).set(line, skip));
  const categoryName = (id: string | null) =>
    id === null ? '—' : (categories.find((c) => c.id === id)?.name ?? '—');
  const lines = invalidLines(validation.invalid);
  const loadError = rules.error || existing.error;
  const skipped = skippedText(
    table ? table.headerLine - 1 + trimmed.above : 0,
    trimmed.below,
    trimmed.balances,
  );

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
        {(error || loadError) && (
          <div className="error-box" role="alert">
            {error || loadError}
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
              {table ? 'Choose a different file' : 'Choose CSV file'}
            </Button>
            {fileName && <span className="import-file-name">{fileName}</span>}
          </div>
          {table ? (
            <>
              <p className="hint">
                {trimmed.rows.length} rows · {table.headers.length} columns
              </p>
              {skipped && (
                <p className="hint">
                  Table header on line {table.headerLine}. Skipped as not transactions: {skipped}.
                </p>
              )}
            </>
          ) : (
            <p className="hint">
              A Varnel export or a bank statement as the bank gives it: lines above and below the table, Debit
              / Credit columns, “Dr” / “Cr”, and dates such as 05/04/2026 or 05-Apr-2026 are read as they are.
            </p>
          )}
        </section>

        {table && (
          <>
            <section className="import-step" aria-labelledby={`${titleId}-2`}>
              <h3 className="import-step-title" id={`${titleId}-2`}>
                2 · Map columns
              </h3>
              {offered && (
                <div className="import-offer" role="status">
                  <span>
                    Using your saved mapping <strong>{offered.name}</strong> for files with these columns.
                  </span>
                  <Button size="small" onClick={mapByHand} disabled={busy}>
                    Map by hand instead
                  </Button>
                </div>
              )}
              <div className="import-map">
                {TARGETS.map(({ target, label, required }) => (
                  <SelectField
                    key={target}
                    label={`${label}${required ? ' *' : ''}`}
                    id={`${ids.map}-${target}`}
                    value={mapping[target]}
                    disabled={busy}
                    onChange={(e) => setTarget(target, e.target.value)}
                  >
                    <option value={SKIP}>(skip)</option>
                    {table.headers.map((h) => (
                      <option key={h} value={h}>
                        {h}
                      </option>
                    ))}
                  </SelectField>
                ))}
                <SelectField
                  label="Default account (fallback)"
                  id={ids.account}
                  value={defaultAccountId}
                  disabled={busy}
                  onChange={(e) => setDefaultAccountId(e.target.value)}
                >
                  <option value="">—</option>
                  {accountChoices.map((a) => (
                    <option key={a.id} value={a.id}>
                      {a.label}
                    </option>
                  ))}
                </SelectField>
                <SelectField
                  label="Default type (fallback)"
                  id={ids.type}
                  value={defaultType}
                  disabled={busy}
                  onChange={(e) => setDefaultType(e.target.value as TransactionType)}
                >
                  {TRANSACTION_TYPES.map((t) => (
                    <option key={t} value={t}>
                      {t}
                    </option>
                  ))}
                </SelectField>
              </div>
              <p className="hint">
                * Date, and either an Amount or a Debit / Credit pair. Dates may be written as 2026-04-05,
                05/04/2026, 05-04-26 or 05-Apr-2026.
                {balanceHeaders.length > 0 &&
                  ` The ${balanceHeaders.join(', ')} column is a running balance and is not imported.`}
              </p>
              {detectedOrder === 'ask' && (
                <DateOrderQuestion
                  examples={ambiguousExamples(dateValues)}
                  value={answeredOrder}
                  disabled={busy}
                  onChange={setAnsweredOrder}
                />
              )}
            </section>

            <section className="import-step" aria-labelledby={`${titleId}-3`}>
              <h3 className="import-step-title" id={`${titleId}-3`}>
                3 · Preview
              </h3>
              {needsOrder ? (
                <p className="hint">Answer which comes first in the dates above to see the rows.</p>
              ) : (
                <>
                  <p className="import-counts">
                    <span className="import-valid">{validation.valid.length} valid</span>
                    {validation.invalid.length > 0 && (
                      <span className="import-invalid">{validation.invalid.length} invalid</span>
                    )}
                    {repeats > 0 && (
                      <span className="import-repeats">{repeats} likely already in the book</span>
                    )}
                    {!checking && preview.length > 0 && (
                      <span className="import-repeats">{toWrite.length} to import</span>
                    )}
                  </p>
                  {checking && (
                    <p className="hint" role="status">
                      Checking the book for rows it already has…
                    </p>
                  )}
                  {!checking && validation.valid.length > 0 && toWrite.length === 0 && (
                    <p className="hint" role="status">
                      Every row of this file is already in the book; there is nothing to import.
                    </p>
                  )}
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
                  {!checking && (
                    <ImportPreview
                      rows={preview}
                      categoryName={categoryName}
                      disabled={busy}
                      onSkip={setSkip}
                    />
                  )}
                  <CategoryRulesEditor
                    own={own}
                    learned={learnedInUse}
                    categories={categories}
                    disabled={busy || rules.loading}
                    onChange={(next) => void saveRules(next)}
                  />
                  <div className="import-name">
                    <InputField
                      label="Remember this mapping as"
                      id={ids.name}
                      value={mappingName}
                      maxLength={NAME_MAX}
                      placeholder="e.g. Savings account statement"
                      disabled={busy}
                      onChange={(e) => setMappingName(e.target.value)}
                    />
                    <span className="hint">
                      Offered again for files with the same columns. Leave empty not to keep it.
                    </span>
                  </div>
                </>
              )}
            </section>
          </>
        )}

        <div className="dialog-footer">
          {progress && (
            <div className="import-progress">
              <progress
                max={Math.max(progress.total, 1)}
                // The rows without an id go in one statement: until it answers the bar only shows motion.
                value={progress.done || undefined}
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
            {busy ? 'Importing…' : `Import ${toWrite.length} rows`}
          </Button>
        </div>
      </div>
    </Backdrop>
  );
}
