import { useState } from 'react';
import { Button, MoneyText } from '../../frame/elements';
import { accountSign } from '../../frame/tables/transaction';
import type { PreviewRow } from './bankStatement/plan';

// A few hundred rows are enough to check a reading; drawing five thousand would slow every tick.
export const ROWS_SHOWN = 100;

export interface ImportPreviewProps {
  rows: ReadonlyArray<PreviewRow>;
  categoryName(id: string | null): string;
  disabled: boolean;
  onSkip(line: number, skip: boolean): void;
}

const signed = (p: PreviewRow) => accountSign(p.row.type) * p.row.amountMinor;

/** The likely repeats, each beside the row it repeats, and the first rows that will be written. */
export function ImportPreview({ rows, categoryName, disabled, onSkip }: ImportPreviewProps) {
  const [repeatsShown, setRepeatsShown] = useState(ROWS_SHOWN);
  const repeats = rows.filter((p) => p.match);
  const written = rows.filter((p) => !p.skip);
  return (
    <>
      {repeats.length > 0 && (
        <div className="import-table-wrap" role="region" aria-label="Likely already in the book" tabIndex={0}>
          <table className="import-table import-dupes">
            <caption>
              Likely already in the book. Ticked rows are skipped; untick a row to import it anyway.
            </caption>
            <thead>
              <tr>
                <th scope="col">Skip</th>
                <th scope="col">From this file</th>
                <th scope="col">Already in the book</th>
              </tr>
            </thead>
            <tbody>
              {repeats.slice(0, repeatsShown).map((p) => (
                <tr key={p.line} className={p.skip ? 'is-skipped' : undefined}>
                  <td className="import-skip">
                    <input
                      type="checkbox"
                      checked={p.skip}
                      disabled={disabled}
                      aria-label={`Skip line ${p.line}`}
                      onChange={(e) => onSkip(p.line, e.target.checked)}
                    />
                    <span className="import-skip-state" aria-hidden="true">
                      {p.skip ? 'skipped' : 'imported'}
                    </span>
                  </td>
                  <td>
                    <span className="import-cell-date">
                      {p.row.date} · line {p.line}
                    </span>
                    <span className="import-cell-notes">{p.row.notes ?? '—'}</span>
                    <MoneyText value={signed(p)} opts={{ dec: 2 }} />
                  </td>
                  <td>
                    <span className="import-cell-date">{p.match?.date}</span>
                    <span className="import-cell-notes">{p.match?.notes ?? '—'}</span>
                    <MoneyText value={p.match?.signedMinor ?? 0} opts={{ dec: 2 }} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {repeats.length > repeatsShown && (
            <div className="import-more">
              <span className="hint">
                Showing {repeatsShown} of {repeats.length}; the rest are skipped too unless you untick them.
              </span>
              <Button size="small" onClick={() => setRepeatsShown((n) => n + ROWS_SHOWN)}>
                Show {Math.min(ROWS_SHOWN, repeats.length - repeatsShown)} more
              </Button>
            </div>
          )}
        </div>
      )}
      {written.length > 0 && (
        <div className="import-table-wrap" role="region" aria-label="Rows to import" tabIndex={0}>
          <table className="import-table import-new">
            <caption>Rows to import</caption>
            <thead>
              <tr>
                <th scope="col">Date</th>
                <th scope="col">Description</th>
                <th scope="col">Category</th>
                <th scope="col" className="num">
                  Amount
                </th>
              </tr>
            </thead>
            <tbody>
              {written.slice(0, ROWS_SHOWN).map((p) => (
                <tr key={p.line}>
                  <td>{p.row.date}</td>
                  <td className="import-cell-notes" title={p.row.notes ?? undefined}>
                    {p.row.notes ?? '—'}
                  </td>
                  <td>
                    {categoryName(p.row.categoryId)}
                    {p.row.rule && <span className="import-rule"> (rule “{p.row.rule}”)</span>}
                  </td>
                  <td className="num">
                    <MoneyText value={signed(p)} opts={{ dec: 2 }} />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {written.length > ROWS_SHOWN && (
            <p className="hint">… and {written.length - ROWS_SHOWN} more rows.</p>
          )}
        </div>
      )}
    </>
  );
}
