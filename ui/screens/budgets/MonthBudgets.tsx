import { useMemo, useState } from 'react';
import { Link } from 'react-router';
import { currentMonth, monthKey, monthLabel, stepMonth, type Month } from '../../frame/dates';
import { Button, Card, MoneyText } from '../../frame/elements';
import { useExclusiveAction, useKeyedLoad } from '../../frame/hooks';
import { amountField } from '../../frame/money';
import { removeBudgetFrom, setBudgetFrom } from '../../frame/tables/budget';
import { setRollover } from '../../frame/tables/budgetRollover';
import { ScreenHeader } from '../../frame/ScreenHeader';
import { transactionsHref } from '../../frame/transactionsAddress';
import { BudgetRow } from './BudgetRow';
import { loadMonthInputs } from './load';
import { budgetableCategories, monthView, type NotBudgetedLine } from './model';
import { budgetMoneyOpts, budgetRefusal, readBudgetAmount, readFromMonth } from './rules';
import { SetBudgetForm, type BudgetDraft } from './SetBudgetForm';
import { ViewSwitch } from './ViewSwitch';

const DELETED_MEANWHILE = 'That category was deleted. Pick another one.';

function notBudgetedLink(line: NotBudgetedLine, month: string): { label: string; href: string } {
  switch (line.home.kind) {
    case 'category':
      return {
        label: line.name,
        href: transactionsHref({ month, categoryId: line.home.id, withChildren: true, type: 'expense' }),
      };
    case 'deleted':
      return {
        label: 'A deleted category',
        href: transactionsHref({ month, categoryId: line.home.id, type: 'expense' }),
      };
    case 'none':
      return {
        label: 'No category',
        href: transactionsHref({ month, uncategorised: true, type: 'expense' }),
      };
  }
}

export function MonthBudgets({
  bookId,
  shown,
  onShow,
  onYear,
}: {
  bookId: string;
  shown: Month;
  onShow(month: Month): void;
  onYear(): void;
}) {
  const key = monthKey(shown);
  const { data, error, setError, loading, reload } = useKeyedLoad(
    async () => ({ key, inputs: await loadMonthInputs(bookId, key) }),
    [bookId, key],
  );
  const changes = useExclusiveAction(setError);
  const [draft, setDraft] = useState<BudgetDraft>({ categoryId: '', amount: '', from: key, seq: 0 });
  const loaded = data?.key === key ? data.inputs : null;
  const view = useMemo(() => (loaded ? monthView(loaded, key) : null), [loaded, key]);
  const offered = useMemo(() => (loaded ? budgetableCategories(loaded.categories) : []), [loaded]);

  const step = (to: Month) => {
    setDraft((d) => ({ ...d, from: monthKey(to), seq: 0 }));
    onShow(to);
  };

  const save = async (fields: { categoryId: string; amount: string; from: string }) => {
    const category = loaded?.categories.find((c) => c.id === fields.categoryId);
    const refusal = budgetRefusal(category);
    if (refusal) {
      setError(refusal);
      return false;
    }
    const amount = readBudgetAmount(fields.amount);
    if (!amount.ok) {
      setError(amount.reason);
      return false;
    }
    const from = readFromMonth(fields.from);
    if (!from.ok) {
      setError(from.reason);
      return false;
    }
    let written = true;
    const ran = await changes.run(async () => {
      written = await setBudgetFrom({
        bookId,
        categoryId: fields.categoryId,
        month: from.value,
        amountMinor: amount.value,
      });
      await reload(true);
      if (!written) setError(DELETED_MEANWHILE);
    }, 'save');
    return ran && written;
  };

  const stop = (categoryId: string) =>
    void changes.run(async () => {
      const written = await removeBudgetFrom(bookId, categoryId, key);
      await reload(true);
      if (!written) setError(DELETED_MEANWHILE);
    }, 'stop');

  const rollover = (categoryId: string, on: boolean) =>
    void changes.run(async () => {
      await setRollover(bookId, categoryId, on);
      await reload(true);
    }, 'rollover');

  return (
    <>
      <ScreenHeader
        eyebrow="Varnel · Budgets"
        title={monthLabel(shown.year, shown.month)}
        actions={
          <>
            <Button onClick={() => step(stepMonth(shown.year, shown.month, -1))}>← Prev</Button>
            <Button onClick={() => step(currentMonth())}>This month</Button>
            <Button onClick={() => step(stepMonth(shown.year, shown.month, 1))}>Next →</Button>
          </>
        }
        lead="A plan for each month's spending, per expense category. Turn on roll over to carry what is left, or what was overspent, into the next month."
      />
      <ViewSwitch view="month" onMonth={() => undefined} onYear={onYear} />
      {error && (
        <div className="error-box screen-error" role="alert">
          {error}
        </div>
      )}
      {view === null ? (
        loading && (
          <Card className="budget-summary">
            <p aria-busy="true">Loading…</p>
          </Card>
        )
      ) : (
        <>
          <Card className="budget-summary" aria-busy={loading}>
            <dl className="month-figures budget-totals">
              <div>
                <dt>Budgeted</dt>
                <dd>
                  <MoneyText value={view.budgetedMinor} opts={budgetMoneyOpts(view.budgetedMinor)} />
                </dd>
              </div>
              <div>
                <dt>Spent</dt>
                <dd>
                  <MoneyText value={view.spentMinor} opts={budgetMoneyOpts(view.spentMinor)} />
                </dd>
              </div>
              <div>
                <dt>Available</dt>
                <dd>
                  <MoneyText
                    value={view.availableMinor}
                    opts={budgetMoneyOpts(view.availableMinor)}
                    className={view.availableMinor < 0 ? 'negative' : ''}
                  />
                </dd>
              </div>
              <div>
                <dt>Not budgeted</dt>
                <dd>
                  {view.notBudgetedMinor > 0 ? (
                    <a href="#not-budgeted" className="budget-jump">
                      <MoneyText
                        value={view.notBudgetedMinor}
                        opts={budgetMoneyOpts(view.notBudgetedMinor)}
                      />
                    </a>
                  ) : (
                    <MoneyText value={0} />
                  )}
                </dd>
              </div>
            </dl>
          </Card>
          {offered.length === 0 ? (
            <Card className="budget-empty">
              No expense categories in this book yet. Add some in{' '}
              <Link to="/settings/categories">Categories</Link>, then give them a budget here.
            </Card>
          ) : (
            <SetBudgetForm categories={offered} draft={draft} busy={changes.busy} onSave={save} />
          )}
          {view.lines.length === 0 ? (
            offered.length > 0 && <p className="list-note">No budgets for this month yet. Set one above.</p>
          ) : (
            <ul className="month-list budget-list" aria-label="Budgets">
              {view.lines.map((line) => (
                <li key={line.category.id} aria-label={line.category.name}>
                  <BudgetRow
                    line={line}
                    month={key}
                    busy={changes.busy}
                    onChange={() =>
                      setDraft((d) => ({
                        categoryId: line.category.id,
                        amount: line.unreadable ? '' : amountField(line.budgetedMinor),
                        from: key,
                        seq: d.seq + 1,
                      }))
                    }
                    onStop={() => stop(line.category.id)}
                    onRollover={(on) => rollover(line.category.id, on)}
                  />
                </li>
              ))}
            </ul>
          )}
          {view.notBudgeted.length > 0 && (
            <section className="budget-unplanned" id="not-budgeted" aria-labelledby="not-budgeted-title">
              <h2 className="list-section-title" id="not-budgeted-title">
                Not budgeted
              </h2>
              <ul className="budget-unplanned-list">
                {view.notBudgeted.map((line) => {
                  const link = notBudgetedLink(line, key);
                  return (
                    <li key={line.home.kind === 'none' ? 'none' : line.home.id}>
                      <Link to={link.href}>{link.label}</Link>
                      <MoneyText value={line.spentMinor} opts={budgetMoneyOpts(line.spentMinor)} />
                    </li>
                  );
                })}
              </ul>
            </section>
          )}
        </>
      )}
    </>
  );
}
