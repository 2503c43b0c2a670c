import { useId, useState } from 'react';
import { bookListChanged, repairActiveBookOnBooksScreen } from '../../frame/books';
import {
  BOOK_KINDS,
  createBook,
  deleteBookCascade,
  listBooks,
  updateBook,
  type Book,
} from '../../frame/tables/book';
import { AddCard, Button, Card, Chip, FormDialog, InputField, SelectField } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad, useRename } from '../../frame/hooks';
import { RenameField } from '../../frame/RenameField';
import { ScreenHeader } from '../../frame/ScreenHeader';
import { activeBookStore, useActiveBookId } from '../../frame/stores';
import '../../frame/lists.css';

function DeleteBookDialog({
  book,
  onDeleted,
  onCancel,
}: {
  book: Book;
  onDeleted(): void;
  onCancel(): void;
}) {
  const [typed, setTyped] = useState('');
  const deletion = useExclusiveAction();
  const fieldId = useId();
  const deleting = deletion.busy;
  const confirmed = typed.trim() === book.name;

  const run = () => {
    if (!confirmed) return;
    void deletion.run(async () => {
      deletion.setError('');
      await deleteBookCascade(book.id);
      onDeleted();
    });
  };

  return (
    <FormDialog
      title="Delete book"
      busy={deleting}
      error={deletion.error}
      onSubmit={run}
      onCancel={onCancel}
      footer={
        <>
          <Button disabled={deleting} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="primary" type="submit" disabled={!confirmed || deleting} aria-busy={deleting}>
            {deleting ? 'Deleting...' : 'Delete this book'}
          </Button>
        </>
      }
    >
      <p className="dialog-message">
        This permanently removes <strong>{book.name}</strong> and <strong>everything inside it</strong>:
        accounts, categories, transactions, loans, investments and lending. This can&apos;t be undone from the
        app.
      </p>
      <InputField
        label={
          <>
            Type <code>{book.name}</code> to confirm
          </>
        }
        id={fieldId}
        placeholder={book.name}
        autoFocus
        autoComplete="off"
        spellCheck={false}
        value={typed}
        disabled={deleting}
        onChange={(e) => setTyped(e.target.value)}
      />
    </FormDialog>
  );
}

export function BooksScreen() {
  const activeBookId = useActiveBookId();
  const [name, setName] = useState('');
  const [kind, setKind] = useState<string>(BOOK_KINDS[0]);
  const [deleting, setDeleting] = useState<Book | null>(null);
  const nameId = useId();
  const kindId = useId();
  const {
    data: books,
    error,
    setError,
    reload,
  } = useKeyedLoad(listBooks, [], {
    onLoaded: (list) => {
      const { activeBookId: current, setActiveBookId } = activeBookStore.getState();
      const repaired = repairActiveBookOnBooksScreen(current, list);
      if (repaired !== current) setActiveBookId(repaired);
      bookListChanged();
    },
  });
  const creation = useExclusiveAction(setError);
  const creating = creation.busy;
  const renaming = useRename(
    (id, name) => updateBook(id, { name }),
    () => reload(true),
    setError,
  );

  const create = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    void creation.run(async () => {
      await createBook({ name: trimmed, kind });
      setName('');
      setKind(BOOK_KINDS[0]);
      await reload(true);
    });
  };

  return (
    <>
      <ScreenHeader
        eyebrow="Settings · Books"
        title="Books"
        lead={
          <>
            A <strong>book</strong> is a coherent set of finances. Personal and Business stay separate. Each
            book has its own accounts, categories, transactions, loans, and investments.
          </>
        }
      />
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      <AddCard
        title="Add a book"
        submitLabel="Create"
        disabled={!name.trim()}
        busy={creating}
        onSubmit={create}
      >
        <InputField
          label="Name"
          id={nameId}
          fieldClassName="field-grow"
          placeholder="e.g. Personal, Business"
          maxLength={64}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
        <SelectField label="Kind" id={kindId} value={kind} onChange={(e) => setKind(e.target.value)}>
          {BOOK_KINDS.map((k) => (
            <option key={k} value={k}>
              {k}
            </option>
          ))}
        </SelectField>
      </AddCard>

      {books === null ? (
        <p className="list-note" aria-busy="true">
          Loading…
        </p>
      ) : books.length === 0 ? (
        <p className="list-note">No books yet. Create your first one above.</p>
      ) : (
        <ul className="row-list" aria-label="Books">
          {books.map((book) => {
            const active = book.id === activeBookId;
            return (
              <li key={book.id}>
                <Card className={`row-card${active ? ' row-card-current' : ''}`} aria-label={book.name}>
                  <div className="row-main">
                    {renaming.renamingId === book.id ? (
                      <RenameField
                        initial={book.name}
                        label="Book name"
                        onSave={(n) => renaming.save(book.id, n)}
                        onCancel={renaming.cancel}
                      />
                    ) : (
                      <span className="row-name">{book.name}</span>
                    )}
                    <Chip>{book.kind}</Chip>
                    {active && <Chip tone="positive">active</Chip>}
                  </div>
                  <div className="row-actions">
                    {!active && (
                      <Button
                        size="small"
                        onClick={() => activeBookStore.getState().setActiveBookId(book.id)}
                      >
                        Set active
                      </Button>
                    )}
                    {renaming.renamingId !== book.id && (
                      <Button size="small" onClick={() => renaming.start(book.id)}>
                        Rename
                      </Button>
                    )}
                    <Button size="small" onClick={() => setDeleting(book)}>
                      Delete
                    </Button>
                  </div>
                </Card>
              </li>
            );
          })}
        </ul>
      )}

      {deleting && (
        <DeleteBookDialog
          book={deleting}
          onCancel={() => setDeleting(null)}
          onDeleted={() => {
            setDeleting(null);
            void reload(true);
          }}
        />
      )}
    </>
  );
}
