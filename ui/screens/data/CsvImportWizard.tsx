import { useId, useMemo, useRef, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { parseCsvRows } from '../../frame/csv';
import { Backdrop, Button, useEscapeKey } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useKeyedLoad } from '../../frame/hooks';
import { beginCsvImport, csvImportLanded, finishCsvImport } from '../../frame/tables/csvImport';
import {
  insertOrRestoreTransactionsAtOnce,
  insertTransaction,
  insertTransactionsAtOnce,
  restoreTransaction,
  transactionStateIn,
  transactionStates,
  type TransactionType,
} from '../../frame/tables/transaction';
import { ruleBook, type CategoryRule } from './bankStatement/categoryRules';
import { detectTable, type StatementTable } from './bankStatement/detectTable';
import type { Existing } from './bankStatement/duplicates';
import { loadExisting, loadRules } from './bankStatement/load';
import { detectDateOrder, type DateOrder } from './bankStatement/parseDate';
import { accountRanges, matchRows, previewRows, rangesKey } from './bankStatement/plan';
import {
  decodeMapping,
  encodeMapping,
  mappingKey,
  NAME_MAX,
  rulesKey,
  type SavedMapping,
} from './bankStatement/savedMapping';
import { readSetting, writeSetting } from '../../frame/tables/schemaMeta';
import {
  amountAndDateMapped,
  autoMap,
  defaultAccountChoices,
  emptyMapping,
  isBalanceHeader,
  lookupIndex,
  SKIP,
  validateRecords,
  type ColumnMapping,
  type Target,
} from './csvMapping';
import { ImportProgress } from './ImportProgress';
import {
  canImport,
  learnedInUse,
  previewCounts,
  settleDateOrder,
  skippedText,
  tableRows,
} from './importPlan';
import { importRecords, type ImportCounts } from './importRun';
import { MapColumnsStep } from './MapColumnsStep';
import { PickFileStep } from './PickFileStep';
import { PreviewStep } from './PreviewStep';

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
  const titleId = useId();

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
  const trimmed = useMemo(
    () => tableRows(table?.rows ?? [], dateHeader, amountHeaders === '' ? [] : amountHeaders.split('\u0000')),
    [table, dateHeader, amountHeaders],
  );
  const dateValues = useMemo(
    () => (dateHeader === null ? [] : trimmed.rows.map((r) => r.record[dateHeader] ?? '')),
    [trimmed, dateHeader],
  );
  const detectedOrder = useMemo(() => detectDateOrder(dateValues), [dateValues]);
  const { needsOrder, dateOrder } = settleDateOrder(detectedOrder, answeredOrder);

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
  const { toWrite, repeats } = useMemo(() => previewCounts(preview), [preview]);
  const accountChoices = useMemo(() => defaultAccountChoices(accounts), [accounts]);
  const balanceHeaders = (table?.headers ?? []).filter(isBalanceHeader);
  const learned = useMemo(
    () => learnedInUse(toWrite, rules.data?.learned ?? NO_RULES, own),
    [toWrite, rules.data, own],
  );

  const applySaved = (saved: SavedMapping) => {
    setMapping(saved.mapping);
    setAnsweredOrder(saved.dateOrder);
    if (accountChoices.some((a) => a.id === saved.defaultAccountId))
      setDefaultAccountId(saved.defaultAccountId);
    setDefaultType(saved.defaultType);
    setMappingName(saved.name);
  };

  // Each choice takes a number; a read that finishes after a newer choice is dropped.
  const choice = useRef(0);
  const chooseFile = async (file: File | undefined) => {
    if (!file) return;
    const mine = ++choice.current;
    const current = () => mine === choice.current;
    setError('');
    try {
      const text = await file.text();
      if (!current()) return;
      const found = detectTable(parseCsvRows(text.replace(/^\uFEFF/, '')));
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
        if (current()) setError(`Saved mappings could not be read: ${errorText(e)}`);
      }
      if (!current()) return;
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
      if (current()) setError(errorText(e));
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
  const ready = canImport({
    busy,
    haveTable: table !== null,
    toWrite: toWrite.length,
    amountAndDateMapped: amountAndDateMapped(mapping),
    needsOrder,
    checking,
    existingError: existing.error,
  });

  const runImport = async () => {
    if (!ready || !table) return;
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
          transactionState: transactionStateIn,
          restoreTransaction,
          insertTransaction,
          insertMany: (b, rows, now) => insertTransactionsAtOnce(b, rows, now),
          atOnce: {
            states: transactionStates,
            write: (b, rows, now) => insertOrRestoreTransactionsAtOnce(b, rows, now),
          },
          batch: {
            begin: (b, stamp, ids) => beginCsvImport(b, stamp, ids),
            landed: csvImportLanded,
            finish: (id, ids, counts) => finishCsvImport(id, ids, counts),
          },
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

        <PickFileStep
          titleId={titleId}
          busy={busy}
          table={table}
          fileName={fileName}
          rowCount={trimmed.rows.length}
          skipped={skipped}
          onChoose={(file) => void chooseFile(file)}
        />

        {table && (
          <>
            <MapColumnsStep
              titleId={titleId}
              busy={busy}
              headers={table.headers}
              offered={offered}
              mapping={mapping}
              accountChoices={accountChoices}
              defaultAccountId={defaultAccountId}
              defaultType={defaultType}
              balanceHeaders={balanceHeaders}
              detectedOrder={detectedOrder}
              dateValues={dateValues}
              answeredOrder={answeredOrder}
              onMapByHand={mapByHand}
              onTarget={setTarget}
              onDefaultAccount={setDefaultAccountId}
              onDefaultType={setDefaultType}
              onAnswerOrder={setAnsweredOrder}
            />
            <PreviewStep
              titleId={titleId}
              busy={busy}
              needsOrder={needsOrder}
              validation={validation}
              preview={preview}
              toWrite={toWrite.length}
              repeats={repeats}
              checking={checking}
              categories={categories}
              own={own}
              learnedInUse={learned}
              rulesLoading={rules.loading}
              mappingName={mappingName}
              onSkip={setSkip}
              onRulesChange={(next) => void saveRules(next)}
              onMappingName={setMappingName}
            />
          </>
        )}

        <div className="dialog-footer">
          {progress && <ImportProgress done={progress.done} total={progress.total} />}
          <Button onClick={close} disabled={busy}>
            Cancel
          </Button>
          <Button variant="primary" onClick={() => void runImport()} disabled={!ready}>
            {busy ? 'Importing…' : `Import ${toWrite.length} rows`}
          </Button>
        </div>
      </div>
    </Backdrop>
  );
}
