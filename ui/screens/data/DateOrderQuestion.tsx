import { useId } from 'react';
import { parseDate, readableDate, type DateOrder } from './bankStatement/parseDate';

export interface DateOrderQuestionProps {
  examples: ReadonlyArray<string>;
  value: DateOrder | null;
  disabled: boolean;
  onChange(order: DateOrder): void;
}

function reading(text: string, order: DateOrder): string {
  const read = parseDate(text, order);
  return read.ok ? readableDate(read.date) : 'not a day';
}

/** Asked once per file when every date reads both ways: which number is the day. */
export function DateOrderQuestion({ examples, value, disabled, onChange }: DateOrderQuestionProps) {
  const id = useId();
  const choices: ReadonlyArray<{ order: DateOrder; label: string }> = [
    { order: 'dmy', label: 'Day first (DD/MM)' },
    { order: 'mdy', label: 'Month first (MM/DD)' },
  ];
  return (
    <fieldset className="date-order" aria-describedby={`${id}-examples`}>
      <legend className="date-order-legend">
        Which comes first in this file's dates, the day or the month?
      </legend>
      <table className="date-order-examples" id={`${id}-examples`}>
        <thead>
          <tr>
            <th scope="col">In the file</th>
            <th scope="col">Day first</th>
            <th scope="col">Month first</th>
          </tr>
        </thead>
        <tbody>
          {examples.map((text) => (
            <tr key={text}>
              <td>{text}</td>
              <td>{reading(text, 'dmy')}</td>
              <td>{reading(text, 'mdy')}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="date-order-choices">
        {choices.map(({ order, label }) => (
          <label key={order} className="date-order-choice">
            <input
              type="radio"
              name={`${id}-order`}
              value={order}
              checked={value === order}
              disabled={disabled}
              onChange={() => onChange(order)}
            />
            {label}
          </label>
        ))}
      </div>
    </fieldset>
  );
}
