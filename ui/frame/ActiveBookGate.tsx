import { Fragment, type ReactNode } from 'react';
import { Link } from 'react-router';
import { Card } from './elements/Card';
import { ScreenHeader } from './ScreenHeader';
import { useActiveBookId } from './stores';

export interface ActiveBookGateProps {
  /** The screen's header, drawn above the "no active book" card or the screen. */
  eyebrow: string;
  title: string;
  /** Drawn in the header only while a book is active. */
  lead?: ReactNode;
  /** The screen draws its own header while a book is active (say, with actions of its state). */
  ownHeader?: boolean;
  /** The card's text when no book is active; the usual pointer to Books by default. */
  noBook?: ReactNode;
  /** The screen for the active book, mounted afresh whenever the active book changes. */
  children(bookId: string): ReactNode;
}

/** Shows the screen for the active book, or a card pointing to Books when none is active. */
export function ActiveBookGate({
  eyebrow,
  title,
  lead,
  ownHeader = false,
  noBook,
  children,
}: ActiveBookGateProps) {
  const bookId = useActiveBookId();
  if (bookId === null) {
    return (
      <>
        <ScreenHeader eyebrow={eyebrow} title={title} />
        <Card className="no-book-card">
          {noBook ?? (
            <>
              No active book picked. Pick or create one in <Link to="/settings/books">Books</Link> first.
            </>
          )}
        </Card>
      </>
    );
  }
  // Keyed on the book, so nothing loaded for the previous book can be drawn for this one.
  return (
    <>
      {!ownHeader && <ScreenHeader eyebrow={eyebrow} title={title} lead={lead} />}
      <Fragment key={bookId}>{children(bookId)}</Fragment>
    </>
  );
}
