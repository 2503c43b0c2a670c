import { useId, useState } from 'react';
import type { Category } from '../../frame/tables/category';
import { Button, InputField, SelectField } from '../../frame/elements';
import type { CategoryRule } from './bankStatement/categoryRules';

export interface CategoryRulesEditorProps {
  own: ReadonlyArray<CategoryRule>;
  /** Learned rules that some row of this file takes, shown so they can be changed. */
  learned: ReadonlyArray<CategoryRule>;
  categories: ReadonlyArray<Category>;
  disabled: boolean;
  onChange(own: CategoryRule[]): void;
}

/**
 * The user's own rules, and the learned ones this file uses. Changing a learned rule's category
 * makes it the user's own; own rules win over learned ones.
 */
export function CategoryRulesEditor({
  own,
  learned,
  categories,
  disabled,
  onChange,
}: CategoryRulesEditorProps) {
  const id = useId();
  const [pattern, setPattern] = useState('');
  const [categoryId, setCategoryId] = useState('');
  const options = (
    <>
      {categories.map((c) => (
        <option key={c.id} value={c.id}>
          {c.name}
        </option>
      ))}
    </>
  );
  const setRule = (rule: CategoryRule) => onChange([...own.filter((r) => r.pattern !== rule.pattern), rule]);
  const add = () => {
    if (pattern.trim() === '' || categoryId === '') return;
    setRule({ pattern: pattern.trim(), categoryId });
    setPattern('');
  };
  const nameOf = (cid: string) => categories.find((c) => c.id === cid)?.name ?? 'a deleted category';
  return (
    <details className="import-rules" open={own.length > 0 || learned.length > 0}>
      <summary>Category rules ({own.length + learned.length})</summary>
      <p className="hint">
        A row whose description holds a rule's words gets its category. Write “*” for any text between words,
        such as “NEFT * SALARY”. Learned rules come from your own categorised transactions.
      </p>
      {own.length + learned.length > 0 && (
        <ul className="import-rule-list">
          {[
            ...own.map((r) => ({ ...r, learned: false })),
            ...learned.map((r) => ({ ...r, learned: true })),
          ].map((r) => (
            <li key={`${r.learned ? 'l' : 'o'}:${r.pattern}`}>
              <span className="import-rule-pattern">{r.pattern}</span>
              <span className="import-rule-kind">{r.learned ? 'learned' : 'yours'}</span>
              <select
                className="select"
                aria-label={`Category for “${r.pattern}”`}
                value={r.categoryId}
                disabled={disabled}
                onChange={(e) => setRule({ pattern: r.pattern, categoryId: e.target.value })}
              >
                {!categories.some((c) => c.id === r.categoryId) && (
                  <option value={r.categoryId}>{nameOf(r.categoryId)}</option>
                )}
                {options}
              </select>
              {!r.learned && (
                <Button
                  size="small"
                  disabled={disabled}
                  aria-label={`Remove rule “${r.pattern}”`}
                  onClick={() => onChange(own.filter((o) => o.pattern !== r.pattern))}
                >
                  Remove
                </Button>
              )}
            </li>
          ))}
        </ul>
      )}
      <form
        className="import-rule-add"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <InputField
          label="Description words"
          id={`${id}-pattern`}
          value={pattern}
          placeholder="SWIGGY"
          disabled={disabled}
          onChange={(e) => setPattern(e.target.value)}
        />
        <SelectField
          label="Category"
          id={`${id}-category`}
          value={categoryId}
          disabled={disabled}
          onChange={(e) => setCategoryId(e.target.value)}
        >
          <option value="">—</option>
          {options}
        </SelectField>
        <Button type="submit" disabled={disabled || pattern.trim() === '' || categoryId === ''}>
          Add rule
        </Button>
      </form>
    </details>
  );
}
