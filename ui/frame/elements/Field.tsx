import type { InputHTMLAttributes, ReactNode, Ref, SelectHTMLAttributes } from 'react';

const classes = (base: string, extra?: string) => (extra ? `${base} ${extra}` : base);

export interface FieldProps {
  /** The visible label; it is also the control's accessible name. */
  label: ReactNode;
  /** The control's id, which the label points at. */
  id: string;
  /** More classes for the field box (its width, its place in a grid). */
  className?: string;
  children: ReactNode;
}

/** A label over its control. */
export function Field({ label, id, className, children }: FieldProps) {
  return (
    <div className={classes('field', className)}>
      <label className="field-label" htmlFor={id}>
        {label}
      </label>
      {children}
    </div>
  );
}

interface FieldFrame {
  label: ReactNode;
  id: string;
  /** More classes for the field box; `className` goes to the control. */
  fieldClassName?: string;
}

export type InputFieldProps = FieldFrame &
  Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> & { ref?: Ref<HTMLInputElement> };

/** A labelled text, number or date input (`className` adds to `input`, e.g. `num`). */
export function InputField({ label, id, fieldClassName, className, ...input }: InputFieldProps) {
  return (
    <Field label={label} id={id} className={fieldClassName}>
      <input id={id} className={classes('input', className)} {...input} />
    </Field>
  );
}

export type SelectFieldProps = FieldFrame &
  Omit<SelectHTMLAttributes<HTMLSelectElement>, 'id'> & { ref?: Ref<HTMLSelectElement> };

/** A labelled select; its options are the children. */
export function SelectField({ label, id, fieldClassName, className, children, ...select }: SelectFieldProps) {
  return (
    <Field label={label} id={id} className={fieldClassName}>
      <select id={id} className={classes('select', className)} {...select}>
        {children}
      </select>
    </Field>
  );
}
