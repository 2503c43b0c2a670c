import { useId } from 'react';
import { Button, Chip, MoneyText } from '../../frame/elements';
import type { BudgetLine } from './model';
import { budgetMoney, budgetMoneyOpts, monthKeyLabel } from './rules';

/** Percent of what the month had (budget plus carry) that was spent, 0 to 100. */
function spentPercent(line: BudgetLine): number {
  const had = line.budgetedMinor + line.carriedMinor;
  // Nothing left to spend (a carried overspend): the month is already over.
  if (had <= 0) return line.spentMinor > 0 || had < 0 ? 100 : 0;
  return Math.min(100, Math.round((line.spentMinor / had) * 100));
}

/** A budget's two actions, on a readable line and on one that cannot be read alike. */
function ChangeAndStop({
  name,
  month,
  busy,
  onChange,
  onStop,
}: {
  name: string;
  month: string;
  busy: boolean;
  onChange(): void;
  onStop(): void;
}) {
  return (
    <>
      <Button size="small" disabled={busy} onClick={onChange} aria-label={`Change ${name} budget`}>
        Change
      </Button>
      <Button
        size="small"
        disabled={busy}
        onClick={onStop}
        aria-label={`Stop ${name} budget from ${monthKeyLabel(month)}`}
      >
        Stop
      </Button>
    </>
  );
}

export function BudgetRow({
  line,
  month,
  busy,
  onChange,
  onStop,
  onRollover,
}: {
  line: BudgetLine;
  /** "YYYY-MM" on screen. */
  month: string;
  busy: boolean;
  onChange(): void;
  onStop(): void;
  onRollover(on: boolean): void;
}) {
  const rolloverId = useId();
  const name = line.category.name;
  if (line.unreadable) {
    // Stored around the form: say so on its own line and offer the way to set it again.
    return (
      <div className="budget-row budget-row-unreadable">
        <div className="budget-main">
          <div className="budget-name">{name}</div>
          <div className="budget-since">
            The budget set from {monthKeyLabel(line.sinceMonth)} cannot be read (
            <span className="money money-unreadable">Unreadable amount</span>). Change it to set it again; its
            spending is listed under Not budgeted until then.
          </div>
        </div>
        <div className="budget-actions">
          <ChangeAndStop name={name} month={month} busy={busy} onChange={onChange} onStop={onStop} />
        </div>
      </div>
    );
  }
  const over = line.availableMinor < 0;
  const percent = spentPercent(line);
  return (
    <div className={`budget-row${over ? ' budget-row-over' : ''}`}>
      <div className="budget-main">
        <div className="budget-name">
          {line.category.color && (
            <span className="colour-dot" style={{ background: line.category.color }} aria-hidden="true" />
          )}
          {name}
        </div>
        <div className="budget-since">
          {budgetMoney(line.budgetedMinor)} every month from {monthKeyLabel(line.sinceMonth)}
        </div>
        {line.carriedMinor !== 0 && (
          <div className="budget-carried">
            {line.carriedMinor > 0 ? '+' : ''}
            {budgetMoney(line.carriedMinor)} carried from last month
          </div>
        )}
      </div>
      <dl className="budget-figures">
        <div>
          <dt>Budgeted</dt>
          <dd>
            <MoneyText
              value={line.budgetedMinor}
              opts={budgetMoneyOpts(line.budgetedMinor)}
              className="budget-budgeted"
            />
          </dd>
        </div>
        <div>
          <dt>Spent</dt>
          <dd>
            <MoneyText
              value={line.spentMinor}
              opts={budgetMoneyOpts(line.spentMinor)}
              className="budget-spent"
            />
          </dd>
        </div>
        <div>
          <dt>Available</dt>
          <dd>
            <MoneyText
              value={line.availableMinor}
              opts={budgetMoneyOpts(line.availableMinor)}
              className={`budget-available${over ? ' negative' : ''}`}
            />
          </dd>
        </div>
      </dl>
      <div className="budget-progress">
        <span
          className="budget-track"
          role="progressbar"
          aria-label={`${name}: ${percent}% spent`}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
        >
          <span className="budget-fill" style={{ width: `${percent}%` }} />
        </span>
        {over ? (
          <Chip tone="negative" className="budget-over">
            Over by {budgetMoney(-line.availableMinor)}
          </Chip>
        ) : (
          <span className="budget-percent num" aria-hidden="true">
            {percent}%
          </span>
        )}
      </div>
      <div className="budget-actions">
        <span className="check-row budget-rollover">
          <input
            id={rolloverId}
            type="checkbox"
            checked={line.rollover}
            disabled={busy}
            onChange={(e) => onRollover(e.target.checked)}
            aria-label={`Roll over ${name}`}
          />
          <label htmlFor={rolloverId} aria-hidden="true">
            Roll over
          </label>
        </span>
        <ChangeAndStop name={name} month={month} busy={busy} onChange={onChange} onStop={onStop} />
      </div>
    </div>
  );
}
