import type { ReactNode } from 'react';
import { Button } from './Button';
import { Card } from './Card';

type Heading =
  | {
      title: ReactNode;
      /** Given, the heading carries it and names the form. */
      titleId?: string;
    }
  /** A heading row of the screen's own, for a heading that shares its row with actions. */
  | { head: ReactNode };

export type AddCardProps = Heading & {
  /** More classes for the row of fields (its grid). */
  formClassName?: string;
  submitLabel: ReactNode;
  submitVariant?: 'primary' | 'accent';
  /** Turns the submit button off; it is off while `busy` too. */
  disabled?: boolean;
  /** Set while the add runs; left out, the button never says it is busy. */
  busy?: boolean;
  onSubmit(): void;
  /** The fields, in one row before the submit button. */
  children: ReactNode;
};

/** The card above a list that adds to it: a heading, then one row of fields ending in its submit button. */
export function AddCard(props: AddCardProps) {
  const { formClassName, submitLabel, submitVariant = 'primary', disabled, busy, onSubmit, children } = props;
  const titleId = 'title' in props ? props.titleId : undefined;
  return (
    <Card className="add-card">
      {'head' in props ? (
        props.head
      ) : (
        <h2 className="card-title" id={titleId}>
          {props.title}
        </h2>
      )}
      <form
        className={formClassName ? `add-form ${formClassName}` : 'add-form'}
        aria-labelledby={titleId}
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        {children}
        <Button variant={submitVariant} type="submit" disabled={disabled || busy} aria-busy={busy}>
          {submitLabel}
        </Button>
      </form>
    </Card>
  );
}
