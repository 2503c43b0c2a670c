import { useRef } from 'react';
import { Button } from '../../frame/elements';
import type { StatementTable } from './bankStatement/detectTable';

/** Step 1 of the import: the file, and what of it was taken as the table. */
export function PickFileStep({
  titleId,
  busy,
  table,
  fileName,
  rowCount,
  skipped,
  onChoose,
}: {
  titleId: string;
  busy: boolean;
  table: StatementTable | null;
  fileName: string;
  rowCount: number;
  /** `skippedText` of the lines left out, '' when none were. */
  skipped: string;
  onChoose(file: File | undefined): void;
}) {
  const fileInput = useRef<HTMLInputElement>(null);
  return (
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
            onChoose(e.target.files?.[0]);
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
            {rowCount} rows · {table.headers.length} columns
          </p>
          {skipped && (
            <p className="hint">
              Table header on line {table.headerLine}. Skipped as not transactions: {skipped}.
            </p>
          )}
        </>
      ) : (
        <p className="hint">
          A Varnel export or a bank statement as the bank gives it: lines above and below the table, Debit /
          Credit columns, “Dr” / “Cr”, and dates such as 05/04/2026 or 05-Apr-2026 are read as they are.
        </p>
      )}
    </section>
  );
}
