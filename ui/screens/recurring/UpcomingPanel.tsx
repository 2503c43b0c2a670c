import { useId, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { localToday } from '../../frame/dates';
import { Button, Card, Chip } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { insertTransaction, paidOccurrenceKeys } from '../../frame/tables/transaction';
import { getRecurrence, type Recurrence } from '../../frame/tables/recurrence';
import { nextOccurrences } from './engine';
import {
  addDays,
  occurrenceLabel,
  OVERDUE_DAYS,
  ruleArgs,
  templateComplete,
  transferWithoutDestination,
  UPCOMING_DAYS,
  UPCOMING_PER_RULE,
  upcomingAmount,
  upcomingItems,
  type UpcomingItem,
} from './rules';

export interface UpcomingPanelProps {
  bookId: string;
  rules: ReadonlyArray<Recurrence>;
  accounts: ReadonlyArray<Account>;
  categories: ReadonlyArray<Category>;
  /** After an occurrence was booked: the page loads again. */
  onPaid(): void;
}

interface Occurrences {
  /** Unpaid occurrences of the last 30 days, before today. */
  overdue: UpcomingItem[];
  /** Unpaid occurrences from today to 30 days ahead. */
  upcoming: UpcomingItem[];
}

async function computeUpcoming(bookId: string, rules: ReadonlyArray<Recurrence>): Promise<Occurrences> {
  const today = localToday();
  const since = addDays(today, -OVERDUE_DAYS);
  // A rule the engine cannot expand contributes nothing; the others still show.
  const expand = (from: string, n: number) =>
    Promise.all(rules.map((rule) => nextOccurrences(ruleArgs(rule), from, n).catch(() => [])));
  // One more than the days back: a daily rule fills every one of them and today.
  const [past, dates] = await Promise.all([
    expand(since, OVERDUE_DAYS + 1),
    expand(today, UPCOMING_PER_RULE),
  ]);
  const paid = await paidOccurrenceKeys(
    bookId,
    rules.map((r) => r.id),
  );
  return {
    overdue: upcomingItems(rules, past, addDays(today, -1), paid, since),
    upcoming: upcomingItems(rules, dates, addDays(today, UPCOMING_DAYS), paid),
  };
}

export const RULE_GONE = 'This recurrence was deleted meanwhile; nothing was recorded.';

/**
 * The saved rule's transaction for one occurrence. The rule is read again, not taken from the
 * rows drawn: a template saved a moment ago may not be drawn yet, and its new values must count.
 */
async function bookOccurrence(bookId: string, item: UpcomingItem): Promise<void> {
  const rule = await getRecurrence(item.rule.id);
  if (!rule) throw new Error(RULE_GONE);
  const refusal = transferWithoutDestination(rule);
  if (refusal) throw new Error(refusal);
  if (!templateComplete(rule)) {
    throw new Error(`"${occurrenceLabel(rule)}" has no complete template now; nothing was recorded.`);
  }
  await insertTransaction({
    bookId,
    date: item.date,
    amountMinor: rule.templateAmountMinor as number,
    type: rule.templateType as string,
    accountId: rule.templateAccountId as string,
    transferAccountId: rule.templateTransferAccountId,
    categoryId: rule.templateCategoryId,
    notes: rule.templateNotes,
    recurrenceId: rule.id,
  });
}

/** The unpaid occurrences of the last and the next 30 days, each bookable in one click. */
export function UpcomingPanel({ bookId, rules, accounts, categories, onPaid }: UpcomingPanelProps) {
  const titleId = useId();
  // A new rule list makes the running computation late; useKeyedLoad drops its answer.
  const {
    data: items,
    error: loadError,
    loading,
  } = useKeyedLoad(() => computeUpcoming(bookId, rules), [bookId, rules]);
  const [paidNow, setPaidNow] = useState<ReadonlySet<string>>(new Set());
  const [saving, setSaving] = useState<string | null>(null);
  // Its own line: the reload that follows a click must not wipe why the click did nothing.
  const [markError, setMarkError] = useState('');
  const marking = useExclusiveAction(setMarkError);
  const accountName = new Map(accounts.map((a) => [a.id, a.name]));
  const categoryName = new Map(categories.map((c) => [c.id, c.name]));

  if (rules.length === 0) return null;

  const markPaid = (item: UpcomingItem) =>
    void marking.run(async () => {
      setSaving(item.key);
      try {
        await bookOccurrence(bookId, item);
      } finally {
        setSaving(null);
      }
      setPaidNow((keys) => new Set(keys).add(item.key));
      setMarkError('');
      onPaid();
    }, 'mark paid');

  const error = markError || loadError;

  const rowsOf = (list: ReadonlyArray<UpcomingItem>, label: string) => (
    <table className="upcoming-table" aria-label={label}>
      <thead>
        <tr>
          <th scope="col">Date</th>
          <th scope="col">Description</th>
          <th scope="col" className="amount">
            Amount
          </th>
          <th scope="col">
            <span className="sr-only">Action</span>
          </th>
        </tr>
      </thead>
      <tbody>
        {list.map((item) => {
          const { rule } = item;
          const category = rule.templateCategoryId ? categoryName.get(rule.templateCategoryId) : undefined;
          const account = rule.templateAccountId ? accountName.get(rule.templateAccountId) : undefined;
          const amount = upcomingAmount(rule);
          const isSaving = saving === item.key;
          return (
            <tr key={item.key}>
              <td className="num">{item.date}</td>
              <td>
                <span className="upcoming-label">{occurrenceLabel(rule)}</span>
                {category !== undefined && <Chip>{category}</Chip>}
                {account !== undefined && <span className="upcoming-account">{account}</span>}
              </td>
              <td className={`amount${amount === null ? ' upcoming-none' : ''}`}>
                {amount ?? 'no template'}
              </td>
              <td className="upcoming-action">
                <Button
                  size="small"
                  variant="accent"
                  disabled={!templateComplete(rule) || isSaving || loading}
                  aria-busy={isSaving}
                  aria-label={isSaving ? undefined : `Mark paid: ${occurrenceLabel(rule)} on ${item.date}`}
                  onClick={() => markPaid(item)}
                >
                  {isSaving ? '…' : 'Mark paid'}
                </Button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );

  const eyebrow = (
    <h2 className="eyebrow" id={titleId}>
      Upcoming · next {UPCOMING_DAYS} days
    </h2>
  );
  if (items === null && loading) {
    return (
      <Card className="upcoming" aria-labelledby={titleId} role="region">
        {eyebrow}
        <p className="upcoming-note" aria-busy="true">
          Loading…
        </p>
      </Card>
    );
  }
  const overdue = (items?.overdue ?? []).filter((i) => !paidNow.has(i.key));
  const upcoming = (items?.upcoming ?? []).filter((i) => !paidNow.has(i.key));
  return (
    <Card className="upcoming" aria-labelledby={titleId} aria-busy={loading} role="region">
      {eyebrow}
      {error && (
        <div className="error-box upcoming-error" role="alert">
          {error}
        </div>
      )}
      {items !== null && overdue.length > 0 && (
        <>
          <h3 className="upcoming-overdue">Overdue · last {OVERDUE_DAYS} days, not marked paid</h3>
          {rowsOf(overdue, 'Overdue')}
        </>
      )}
      {items !== null && overdue.length > 0 && (
        <h3 className="upcoming-subhead">Next {UPCOMING_DAYS} days</h3>
      )}
      {items === null ? null : upcoming.length === 0 ? (
        <p className="upcoming-note">All clear for the next {UPCOMING_DAYS} days.</p>
      ) : (
        rowsOf(upcoming, 'Upcoming')
      )}
    </Card>
  );
}
