import { useEffect, useRef, useState } from 'react';
import { listAccounts, type Account } from '../../frame/tables/account';
import { ActiveBookGate } from '../../frame/ActiveBookGate';
import { listCategories, type Category } from '../../frame/tables/category';
import { localToday } from '../../frame/dates';
import { ConfirmDialog } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { AddRecurrenceForm } from './AddRecurrenceForm';
import {
  insertRecurrence,
  listRecurrences,
  softDeleteRecurrence,
  updateRecurrence,
  type Recurrence,
} from '../../frame/tables/recurrence';
import { nextOccurrences, toRruleString } from './engine';
import { EndDateDialog } from './EndDateDialog';
import {
  PREVIEW_COUNT,
  readAddForm,
  ruleArgs,
  templateFields,
  type AddFormState,
  type TemplateInput,
} from './rules';
import { RuleCard } from './RuleCard';
import { TemplateDialog } from './TemplateDialog';
import { UpcomingPanel } from './UpcomingPanel';
import '../../frame/lists.css';
import './recurring.css';

interface Loaded {
  rules: Recurrence[];
  accounts: Account[];
  categories: Category[];
  /** Each rule's next dates by rule id. */
  previews: Map<string, string[]>;
}

async function loadPage(bookId: string): Promise<Loaded> {
  const [rules, accounts, categories] = await Promise.all([
    listRecurrences(bookId),
    listAccounts(bookId),
    listCategories(bookId),
  ]);
  const today = localToday();
  const previews = new Map<string, string[]>();
  for (const rule of rules) {
    // A rule whose dates cannot be computed simply shows none; the rest of the page still loads.
    previews.set(rule.id, await nextOccurrences(ruleArgs(rule), today, PREVIEW_COUNT).catch(() => []));
  }
  return { rules, accounts, categories, previews };
}

type Dialog = { kind: 'end' | 'template' | 'delete'; rule: Recurrence } | null;

function RecurringForBook({ bookId }: { bookId: string }) {
  const { data, error, setError, loading, reload } = useKeyedLoad(() => loadPage(bookId), [bookId]);
  const [dialog, setDialog] = useState<Dialog>(null);
  const opener = useRef<HTMLElement | null>(null);
  const adding = useExclusiveAction(setError);
  const saving = useExclusiveAction(setError);

  // Focus goes back to the button that opened the dialog, when it is still on the page.
  useEffect(() => {
    if (dialog !== null || opener.current === null) return;
    if (opener.current.isConnected) opener.current.focus();
    opener.current = null;
  }, [dialog]);

  const open = (kind: 'end' | 'template' | 'delete', rule: Recurrence) => {
    opener.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (kind !== 'delete') setError('');
    setDialog({ kind, rule });
  };
  const close = () => setDialog(null);

  const add = (form: AddFormState) =>
    adding.run(async () => {
      const { rule, template } = readAddForm(form);
      const rrule = await toRruleString(rule);
      await insertRecurrence({ bookId, ...rule, rrule, ...template });
      await reload(true);
    }, 'add');

  const saveEndDate = (rule: Recurrence, endDate: string | null) =>
    void saving.run(async () => {
      const rrule = await toRruleString({ ...ruleArgs(rule), endDate });
      await updateRecurrence(rule.id, { endDate, rrule });
      close();
      await reload(true);
    }, 'end date');

  const saveTemplate = (rule: Recurrence, input: TemplateInput) =>
    void saving.run(async () => {
      await updateRecurrence(rule.id, templateFields(input));
      close();
      await reload(true);
    }, 'template');

  const remove = (rule: Recurrence) =>
    void saving.run(async () => {
      await softDeleteRecurrence(rule.id);
      close();
      await reload(true);
    }, 'delete');

  const accountsById = new Map((data?.accounts ?? []).map((a) => [a.id, a]));
  const categoriesById = new Map((data?.categories ?? []).map((c) => [c.id, c]));

  return (
    <>
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {data && (
        <UpcomingPanel
          bookId={bookId}
          rules={data.rules}
          accounts={data.accounts}
          categories={data.categories}
          onPaid={() => void reload(true)}
        />
      )}
      <AddRecurrenceForm
        accounts={data?.accounts ?? []}
        categories={data?.categories ?? []}
        busy={adding.busy}
        onAdd={add}
      />
      <section className="recurring-list" aria-label="Recurrences">
        {data === null ? (
          loading && (
            <p className="list-note" aria-busy="true">
              Loading…
            </p>
          )
        ) : data.rules.length === 0 ? (
          <p className="list-note">No recurrences in this book yet. Add one above.</p>
        ) : (
          <ul className="row-list">
            {data.rules.map((rule) => (
              <li key={rule.id}>
                <RuleCard
                  rule={rule}
                  account={rule.templateAccountId ? accountsById.get(rule.templateAccountId) : undefined}
                  category={rule.templateCategoryId ? categoriesById.get(rule.templateCategoryId) : undefined}
                  dates={data.previews.get(rule.id) ?? []}
                  onTemplate={() => open('template', rule)}
                  onEndDate={() => open('end', rule)}
                  onDelete={() => open('delete', rule)}
                />
              </li>
            ))}
          </ul>
        )}
      </section>

      {dialog?.kind === 'end' && (
        <EndDateDialog
          rule={dialog.rule}
          busy={saving.busy}
          error={error}
          onSave={(endDate) => saveEndDate(dialog.rule, endDate)}
          onCancel={close}
        />
      )}
      {dialog?.kind === 'template' && data && (
        <TemplateDialog
          rule={dialog.rule}
          accounts={data.accounts}
          categories={data.categories}
          busy={saving.busy}
          error={error}
          onSave={(input) => saveTemplate(dialog.rule, input)}
          onCancel={close}
        />
      )}
      {dialog?.kind === 'delete' && (
        <ConfirmDialog
          title="Delete recurrence"
          message="This stops suggesting future occurrences. Past transactions linked to it stay in the database."
          confirmLabel="Delete"
          busy={saving.busy}
          onConfirm={() => remove(dialog.rule)}
          onCancel={close}
        />
      )}
    </>
  );
}

export function RecurringScreen() {
  return (
    <ActiveBookGate
      eyebrow="Varnel · Recurring"
      title="Recurring"
      lead="Rent, salary, EMIs, SIPs, anything that repeats. Add a template (account, amount, type) and the Upcoming panel offers a one-click Mark paid button that records the transaction for you."
    >
      {(bookId) => <RecurringForBook bookId={bookId} />}
    </ActiveBookGate>
  );
}
