import { useId } from 'react';
import { Card, Chip, MoneyText } from '../../frame/elements';
import type { LendingSummary } from '../../frame/tables/lending';
import { emiChip, peopleText, type ChipText, type MonthSummary } from './model';

function Tile({
  title,
  amount,
  chip,
  large = false,
}: {
  title: string;
  amount: number;
  chip?: ChipText;
  large?: boolean;
}) {
  const id = useId();
  return (
    <Card className={`overview-tile${large ? ' overview-tile-large' : ''}`}>
      <section aria-labelledby={id}>
        <h2 id={id} className="eyebrow">
          {title}
        </h2>
        <MoneyText value={amount} className="overview-tile-value" />
        {chip && (
          <div className="overview-tile-chip">
            <Chip tone={chip.tone}>{chip.text}</Chip>
          </div>
        )}
      </section>
    </Card>
  );
}

/** The month's six figures; the lending ones only when something is outstanding. */
export function Tiles({ summary, lending }: { summary: MonthSummary; lending: LendingSummary }) {
  const collect = lending.receivableOutstanding > 0;
  const repay = lending.payableOutstanding > 0;
  const count = 4 + Number(collect) + Number(repay);
  return (
    <div className={`overview-tiles overview-tiles-${count}`}>
      <Tile title="Saved this month" amount={summary.netMinor} large />
      <Tile title="Income" amount={summary.incomeMinor} />
      <Tile title="Spend" amount={summary.expenseMinor} />
      <Tile title="EMI this month" amount={summary.scheduledEmiMinor} chip={emiChip(summary)} />
      {collect && (
        <Tile
          title="To collect"
          amount={lending.receivableOutstanding}
          chip={{ text: peopleText('from', lending.receivableCount), tone: 'positive' }}
        />
      )}
      {repay && (
        <Tile
          title="To repay"
          amount={lending.payableOutstanding}
          chip={{ text: peopleText('to', lending.payableCount), tone: 'warn' }}
        />
      )}
    </div>
  );
}
