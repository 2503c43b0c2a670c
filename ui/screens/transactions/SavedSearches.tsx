import { useId, useState, type FormEvent } from 'react';
import { Button } from '../../frame/elements';
import { localToday } from '../../frame/dates';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import {
  insertSavedSearch,
  listSavedSearches,
  SAVED_SEARCH_NAME_MAX,
  softDeleteSavedSearch,
  type SavedSearch,
} from '../../frame/tables/savedSearch';
import { readTransactionsAddress, transactionsSearch } from '../../frame/transactionsAddress';
import { filterToSave, filterToUse } from './datePresets';

/** The address a saved search puts in place today, written as the address writes itself. */
const searchToday = (saved: SavedSearch, today: string) =>
  transactionsSearch(readTransactionsAddress(new URLSearchParams(filterToUse(saved.filter, today))));

/** The refusal for a name, or '' when it may be saved. */
export function savedSearchNameProblem(name: string, saved: ReadonlyArray<SavedSearch>): string {
  const trimmed = name.trim();
  if (trimmed === '') return 'Give this search a name.';
  const key = trimmed.toLocaleLowerCase('en');
  if (saved.some((s) => s.name.toLocaleLowerCase('en') === key)) {
    return `A saved search named "${trimmed}" already exists.`;
  }
  return '';
}

/**
 * The book's saved searches as chips above the list: choosing one puts its filter in place;
 * "Save search" names the filter now shown.
 */
export function SavedSearches({
  bookId,
  search,
  canSave,
  onUse,
}: {
  bookId: string;
  /** The current filter as the address holds it. */
  search: string;
  /** Whether any filter is set (an empty filter is not worth saving). */
  canSave: boolean;
  onUse(filter: string): void;
}) {
  const { data, error, setError, reload } = useKeyedLoad(() => listSavedSearches(bookId), [bookId]);
  const saved = data ?? [];
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const [problem, setProblem] = useState('');
  const action = useExclusiveAction(setError);
  const nameId = useId();
  const today = localToday();

  const save = (e: FormEvent) => {
    e.preventDefault();
    const refusal = savedSearchNameProblem(name, saved);
    setProblem(refusal);
    if (refusal) return;
    void action.run(async () => {
      await insertSavedSearch({ bookId, name: name.trim(), filter: filterToSave(search, localToday()) });
      await reload(true);
      setNaming(false);
      setName('');
    });
  };

  if (saved.length === 0 && !canSave && !error) return null;
  return (
    <section className="saved-searches" aria-label="Saved searches">
      {error && (
        <p className="error-box" role="alert">
          {error}
        </p>
      )}
      <ul className="saved-list">
        {saved.map((s) => (
          <li key={s.id} className="saved-chip">
            <button
              type="button"
              className="saved-use"
              aria-pressed={searchToday(s, today) === search}
              onClick={() => onUse(searchToday(s, today))}
            >
              {s.name}
            </button>
            <button
              type="button"
              className="saved-remove"
              aria-label={`Remove saved search ${s.name}`}
              disabled={action.busy}
              onClick={() =>
                void action.run(async () => {
                  await softDeleteSavedSearch(s.id);
                  await reload(true);
                })
              }
            >
              ×
            </button>
          </li>
        ))}
      </ul>
      {canSave && !naming && (
        <Button size="small" onClick={() => setNaming(true)}>
          Save search
        </Button>
      )}
      {naming && (
        <form className="saved-form" onSubmit={save}>
          <label className="inline-label" htmlFor={nameId}>
            Name
          </label>
          <input
            id={nameId}
            className="input input-small"
            maxLength={SAVED_SEARCH_NAME_MAX}
            autoFocus
            value={name}
            aria-invalid={problem !== ''}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') setNaming(false);
            }}
          />
          <Button size="small" variant="primary" type="submit" disabled={action.busy}>
            Save
          </Button>
          <Button size="small" onClick={() => setNaming(false)}>
            Cancel
          </Button>
          {problem && (
            <span className="saved-problem" role="alert">
              {problem}
            </span>
          )}
        </form>
      )}
    </section>
  );
}
