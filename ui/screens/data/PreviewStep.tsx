import { useId } from 'react';
import type { Category } from '../../frame/tables/category';
import { InputField } from '../../frame/elements';
import type { CategoryRule } from './bankStatement/categoryRules';
import type { PreviewRow } from './bankStatement/plan';
import { NAME_MAX } from './bankStatement/savedMapping';
import { CategoryRulesEditor } from './CategoryRulesEditor';
import { invalidLines, type Validation } from './csvMapping';
import { ImportPreview } from './ImportPreview';

/** Step 3 of the import: the counts, the rows with their repeats, the category rules and the mapping's name. */
export function PreviewStep({
  titleId,
  busy,
  needsOrder,
  validation,
  preview,
  toWrite,
  repeats,
  checking,
  categories,
  own,
  learnedInUse,
  rulesLoading,
  mappingName,
  onSkip,
  onRulesChange,
  onMappingName,
}: {
  titleId: string;
  busy: boolean;
  needsOrder: boolean;
  validation: Validation;
  preview: ReadonlyArray<PreviewRow>;
  toWrite: number;
  repeats: number;
  /** The book is still being searched for rows it already has. */
  checking: boolean;
  categories: ReadonlyArray<Category>;
  own: ReadonlyArray<CategoryRule>;
  learnedInUse: ReadonlyArray<CategoryRule>;
  rulesLoading: boolean;
  mappingName: string;
  onSkip(line: number, skip: boolean): void;
  onRulesChange(next: CategoryRule[]): void;
  onMappingName(name: string): void;
}) {
  const nameId = useId();
  const categoryName = (id: string | null) =>
    id === null ? '—' : (categories.find((c) => c.id === id)?.name ?? '—');
  const lines = invalidLines(validation.invalid);
  return (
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
            {repeats > 0 && <span className="import-repeats">{repeats} likely already in the book</span>}
            {!checking && preview.length > 0 && <span className="import-repeats">{toWrite} to import</span>}
          </p>
          {checking && (
            <p className="hint" role="status">
              Checking the book for rows it already has…
            </p>
          )}
          {!checking && validation.valid.length > 0 && toWrite === 0 && (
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
            <ImportPreview rows={preview} categoryName={categoryName} disabled={busy} onSkip={onSkip} />
          )}
          <CategoryRulesEditor
            own={own}
            learned={learnedInUse}
            categories={categories}
            disabled={busy || rulesLoading}
            onChange={onRulesChange}
          />
          <div className="import-name">
            <InputField
              label="Remember this mapping as"
              id={nameId}
              value={mappingName}
              maxLength={NAME_MAX}
              placeholder="e.g. Savings account statement"
              disabled={busy}
              onChange={(e) => onMappingName(e.target.value)}
            />
            <span className="hint">
              Offered again for files with the same columns. Leave empty not to keep it.
            </span>
          </div>
        </>
      )}
    </section>
  );
}
