import { useEffect, useId, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { localToday } from '../../frame/dates';
import { Button, Card, InputField, SelectField } from '../../frame/elements';
import { digitsTyping } from '../../frame/money';
import { FREQUENCIES, usesDayOfMonth, WEEKDAYS, type AddFormState } from './rules';
import { TemplateFields } from './TemplateFields';

export interface AddRecurrenceFormProps {
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  busy: boolean;
  /** Saves the form; resolves true when the rule was added. */
  onAdd(form: AddFormState): Promise<boolean>;
}

const initialForm = (): AddFormState => ({
  frequency: 'monthly',
  every: '1',
  dayOfMonth: '5',
  weekdayMask: 1,
  startDate: localToday(),
  endDate: '',
  accountId: '',
  categoryId: '',
  amount: '',
  type: 'expense',
  transferAccountId: '',
  notes: '',
});

export function AddRecurrenceForm({ accounts, categories, busy, onAdd }: AddRecurrenceFormProps) {
  const [form, setForm] = useState(initialForm);
  const ids = {
    title: useId(),
    frequency: useId(),
    every: useId(),
    day: useId(),
    days: useId(),
    starts: useId(),
    ends: useId(),
    template: useId(),
  };
  const update = (patch: Partial<AddFormState>) => setForm((current) => ({ ...current, ...patch }));

  // Until an account is chosen, the first live one is offered.
  const firstLive = accounts.find((a) => a.archived === 0)?.id;
  useEffect(() => {
    if (firstLive !== undefined)
      setForm((current) => (current.accountId === '' ? { ...current, accountId: firstLive } : current));
  }, [accounts, firstLive]);

  const submit = async () => {
    if (await onAdd(form)) update({ every: '1', endDate: '', amount: '', notes: '' });
  };

  return (
    <Card className="add-card recurring-add">
      <h2 className="card-title" id={ids.title}>
        Add a recurrence
      </h2>
      <form
        className="recurring-form"
        aria-labelledby={ids.title}
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <div className="add-form">
          <SelectField
            label="Frequency"
            id={ids.frequency}
            value={form.frequency}
            onChange={(e) => update({ frequency: e.target.value as AddFormState['frequency'] })}
          >
            {FREQUENCIES.map((f) => (
              <option key={f.value} value={f.value}>
                {f.label}
              </option>
            ))}
          </SelectField>
          <InputField
            label="Every"
            id={ids.every}
            fieldClassName="field-short"
            inputMode="numeric"
            autoComplete="off"
            placeholder="1"
            value={form.every}
            onChange={(e) => update({ every: digitsTyping(e.target.value) })}
          />
          {usesDayOfMonth(form.frequency) && (
            <InputField
              label="Day of month"
              id={ids.day}
              fieldClassName="field-short"
              inputMode="numeric"
              autoComplete="off"
              placeholder="5"
              value={form.dayOfMonth}
              onChange={(e) => update({ dayOfMonth: digitsTyping(e.target.value) })}
            />
          )}
          {form.frequency === 'weekly' && (
            <div className="field">
              <span className="field-label" id={ids.days}>
                Weekdays
              </span>
              <div className="weekday-toggles" role="group" aria-labelledby={ids.days}>
                {WEEKDAYS.map((d) => (
                  <button
                    key={d.bit}
                    type="button"
                    className="weekday-toggle"
                    aria-pressed={(form.weekdayMask & d.bit) !== 0}
                    onClick={() => update({ weekdayMask: form.weekdayMask ^ d.bit })}
                  >
                    {d.label}
                  </button>
                ))}
              </div>
            </div>
          )}
          <InputField
            label="Starts"
            id={ids.starts}
            type="date"
            value={form.startDate}
            onChange={(e) => update({ startDate: e.target.value })}
          />
          <InputField
            label="Ends (optional)"
            id={ids.ends}
            type="date"
            value={form.endDate}
            onChange={(e) => update({ endDate: e.target.value })}
          />
        </div>
        <h3 className="recurring-subhead" id={ids.template}>
          Template (optional, enables one-click mark paid)
        </h3>
        <div className="add-form" role="group" aria-labelledby={ids.template}>
          <TemplateFields
            value={form}
            onChange={update}
            accounts={accounts}
            categories={categories}
            layout="form"
          />
          <Button type="submit" variant="primary" disabled={busy} aria-busy={busy}>
            Add
          </Button>
        </div>
      </form>
    </Card>
  );
}
