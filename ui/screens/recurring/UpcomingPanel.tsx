import { useId, useState } from 'react';
import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { localToday } from '../../frame/dates';
import { Button, Card, Chip } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { insertTransaction, paidOccurrenceKeys } from '../../frame/tables/transaction';
import type { Recurrence } from '../../frame/tables/recurrence';
import { nextOccurrences } from './engine';
import {
  addDays,
  occurrenceLabel,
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

async function computeUpcoming(bookId: string, rules: ReadonlyArray<Recurrence>): Promise<UpcomingItem[]> {
  const today = localToday();
  const dates = await Promise.all(
    // A rule the engine cannot expand contributes nothing; the others still show.
    rules.map((rule) => nextOccurrences(ruleArgs(rule), today, UPCOMING_PER_RULE).catch(() => [])),
  );
  const paid = await paidOccurrenceKeys(
    bookId,
    rules.map((r) => r.id),
  );
  return upcomingItems(rules, dates, addDays(today, UPCOMING_DAYS), paid);
}

/** The unpaid occurrences of the next 30 days, each bookable in one click. */
export function UpcomingPanel({ bookId, rules, accounts, categories, onPaid }: UpcomingPanelProps) {
  const titleId = useId();
  // A new rule list makes the running computation late; useKeyedLoad drops its answer.
  const {
    data: items,
    error,
    setError,
    loading,
  } = useKeyedLoad(() => computeUpcoming(bookId, rules), [bookId, rules]);
  const [paidNow, setPaidNow] = useState<ReadonlySet<string>>(new Set());
  const [saving, setSaving] = useState<string | null>(null);
  const marking = useExclusiveAction(setError);
  const accountName = new Map(accounts.map((a) => [a.id, a.name]));
  const categoryName = new Map(categories.map((c) => [c.id, c.name]));

  if (rules.length === 0) return null;

  const markPaid = (item: UpcomingItem) => {
    const { rule } = item;
    const refusal = transferWithoutDestination(rule);
    if (refusal) {
      setError(refusal);
      return;
    }
    void marking.run(async () => {
      setSaving(item.key);
      try {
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
      } finally {
        setSaving(null);
      }
      setPaidNow((keys) => new Set(keys).add(item.key));
      setError('');
      onPaid();
    }, 'mark paid');
  };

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
  const shown = (items ?? []).filter((i) => !paidNow.has(i.key));
  return (
    <Card className="upcoming" aria-labelledby={titleId} aria-busy={loading} role="region">
      {eyebrow}
      {error && (
        <div className="error-box upcoming-error" role="alert">
          {error}
        </div>
      )}
      {items === null ? null : shown.length === 0 ? (
        <p className="upcoming-note">All clear for the next {UPCOMING_DAYS} days.</p>
      ) : (
        <table className="upcoming-table">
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
            {shown.map((item) => {
              const { rule } = item;
              const category = rule.templateCategoryId
                ? categoryName.get(rule.templateCategoryId)
                : undefined;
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
                      aria-label={
                        isSaving ? undefined : `Mark paid: ${occurrenceLabel(rule)} on ${item.date}`
                      }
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
      )}
    </Card>
  );
}
