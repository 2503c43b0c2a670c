import { useId, useState } from 'react';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { AddCard, Button, Card, Chip, ConfirmDialog, InputField, SelectField } from '../../frame/elements';
import { useConfirmedDelete, useExclusiveAction, useKeyedLoad, useRename } from '../../frame/hooks';
import { RenameField } from '../../frame/RenameField';
import {
  CATEGORY_COLOURS,
  CATEGORY_KINDS,
  insertCategory,
  listCategories,
  softDeleteCategory,
  updateCategory,
  type Category,
} from '../../frame/tables/category';
import '../../frame/lists.css';
import './categories.css';

function CategoriesForBook({ bookId }: { bookId: string }) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState('expense');
  const [color, setColor] = useState<string | null>(null);
  const [parentId, setParentId] = useState('');
  const ids = { name: useId(), kind: useId(), parent: useId(), colour: useId() };
  const { data: categories, error, setError, reload } = useKeyedLoad(() => listCategories(bookId), [bookId]);
  const creation = useExclusiveAction(setError);
  const renaming = useRename(
    (id, name) => updateCategory(id, { name }),
    () => reload(true),
    setError,
  );
  // No `onError`: a failed delete speaks inside its dialog, which stays open.
  const deleting = useConfirmedDelete<Category>(
    (item) => softDeleteCategory(item.id),
    () => reload(true),
  );
  const busy = creation.busy;
  const parents = (categories ?? []).filter((c) => c.kind === kind && c.parentId === null);
  const byId = new Map((categories ?? []).map((c) => [c.id, c]));

  const create = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    void creation.run(async () => {
      await insertCategory({ bookId, name: trimmed, kind, color, parentId: parentId || null });
      setName('');
      setColor(null);
      setParentId('');
      await reload(true);
    });
  };

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      <AddCard
        title="Add a category"
        submitLabel="Create"
        disabled={!name.trim()}
        busy={busy}
        onSubmit={create}
      >
        <InputField
          label="Name"
          id={ids.name}
          fieldClassName="field-grow"
          placeholder="e.g. Groceries, Salary, Rent"
          maxLength={64}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <SelectField
          label="Kind"
          id={ids.kind}
          value={kind}
          onChange={(e) => {
            setKind(e.target.value);
            setParentId('');
          }}
        >
          {CATEGORY_KINDS.map((k) => (
            <option key={k.kind} value={k.kind}>
              {k.label}
            </option>
          ))}
        </SelectField>
        <div className="field">
          <span className="field-label" id={ids.colour}>
            Colour
          </span>
          <div className="swatches" role="group" aria-label="Category colour">
            {CATEGORY_COLOURS.map((swatch) => (
              <button
                key={swatch.name}
                type="button"
                className={`swatch-button${swatch.color === null ? ' swatch-none' : ''}`}
                title={swatch.name}
                aria-label={swatch.name}
                aria-pressed={color === swatch.color}
                style={swatch.color ? { background: swatch.color } : undefined}
                onClick={() => setColor(swatch.color)}
              />
            ))}
          </div>
        </div>
        {parents.length > 0 && (
          <SelectField
            label="Subcategory of (optional)"
            id={ids.parent}
            value={parentId}
            onChange={(e) => setParentId(e.target.value)}
          >
            <option value="">(none)</option>
            {parents.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </SelectField>
        )}
      </AddCard>

      {categories === null ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : categories.length === 0 ? (
        <p className="list-note">No categories in this book yet. Add your first one above.</p>
      ) : (
        CATEGORY_KINDS.map(({ kind: sectionKind, label }) => {
          const rows = categories.filter((c) => c.kind === sectionKind);
          if (rows.length === 0) return null;
          return (
            <section key={sectionKind} className="list-section" aria-label={label}>
              <h2 className="list-section-title">{label}</h2>
              <ul className="row-list">
                {rows.map((category) => {
                  const parent = category.parentId ? byId.get(category.parentId) : undefined;
                  return (
                    <li key={category.id}>
                      <Card className="row-card" aria-label={category.name}>
                        <div className="row-main">
                          {category.color && (
                            <span
                              className="colour-dot"
                              style={{ background: category.color }}
                              aria-hidden="true"
                            />
                          )}
                          {renaming.renamingId === category.id ? (
                            <RenameField
                              initial={category.name}
                              label="Category name"
                              onSave={(n) => renaming.save(category.id, n)}
                              onCancel={renaming.cancel}
                            />
                          ) : (
                            <span className="row-name">{category.name}</span>
                          )}
                          {parent && <Chip>under {parent.name}</Chip>}
                        </div>
                        <div className="row-actions">
                          {renaming.renamingId !== category.id && (
                            <Button size="small" onClick={() => renaming.start(category.id)}>
                              Rename
                            </Button>
                          )}
                          <Button size="small" onClick={() => deleting.ask(category)}>
                            Delete
                          </Button>
                        </div>
                      </Card>
                    </li>
                  );
                })}
              </ul>
            </section>
          );
        })
      )}

      {deleting.pending && (
        <ConfirmDialog
          title="Delete category"
          message="This category vanishes from your lists. Transactions tagged with it stay, but lose their category."
          confirmLabel="Delete"
          busy={deleting.busy}
          error={deleting.error}
          onConfirm={deleting.confirm}
          onCancel={deleting.cancel}
        />
      )}
    </>
  );
}

export function CategoriesScreen() {
  return (
    <ActiveBookGate
      eyebrow="Settings · Categories"
      title="Categories"
      lead="How transactions get classified. Three kinds: Income, Expense, and Investment. Give each a colour so it stands out on the dashboard."
    >
      {(bookId) => <CategoriesForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
