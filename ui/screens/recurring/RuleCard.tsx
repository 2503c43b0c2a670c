import type { Account } from '../../frame/tables/account';
import type { Category } from '../../frame/tables/category';
import { accountLabel, Button, Card, Chip, MoneyText } from '../../frame/elements';
import type { Recurrence } from '../../frame/tables/recurrence';
import { preview, ruleTitle, templateLine } from './rules';

export interface RuleCardProps {
  rule: Recurrence;
  account: Account | undefined;
  category: Category | undefined;
  /** The next few dates; empty when none or when they could not be computed. */
  dates: ReadonlyArray<string>;
  onTemplate(): void;
  onEndDate(): void;
  onDelete(): void;
}

export function RuleCard({ rule, account, category, dates, onTemplate, onEndDate, onDelete }: RuleCardProps) {
  const title = ruleTitle(rule);
  const next = preview(dates);
  const hasAmount = rule.templateAmountMinor !== null;
  return (
    <Card className="rule-card" role="group" aria-label={title}>
      <div className="rule-main">
        <div className="rule-head">
          <span className="row-name">{title}</span>
          <Chip>{rule.frequency}</Chip>
          {!hasAmount && <Chip tone="warn">no amount set</Chip>}
          {rule.endDate && <Chip tone="warn">ends {rule.endDate}</Chip>}
        </div>
        {hasAmount && (
          <div className="rule-template">
            <MoneyText className="rule-amount" value={rule.templateAmountMinor as number} />
            <span className="rule-line">
              {templateLine(rule, category?.name, account ? accountLabel(account) : undefined)}
            </span>
          </div>
        )}
        {rule.templateNotes && <div className="rule-notes">{rule.templateNotes}</div>}
      </div>
      <div className="rule-preview">
        <div className="eyebrow">{next.heading}</div>
        {next.rest !== null && <div className="rule-preview-rest num">{next.rest}</div>}
      </div>
      <div className="row-actions rule-actions">
        <Button size="small" onClick={onTemplate}>
          {hasAmount ? 'Edit template' : 'Add template'}
        </Button>
        <Button size="small" onClick={onEndDate}>
          Set end date
        </Button>
        <Button size="small" onClick={onDelete}>
          Delete
        </Button>
      </div>
    </Card>
  );
}
