import { Button } from '../../frame/elements';

/** The two views of the screen; the current one is pressed. */
export function ViewSwitch({
  view,
  onMonth,
  onYear,
}: {
  view: 'month' | 'year';
  onMonth(): void;
  onYear(): void;
}) {
  return (
    <div className="budget-views" role="group" aria-label="View">
      <Button size="small" aria-pressed={view === 'month'} onClick={onMonth}>
        Month
      </Button>
      <Button size="small" aria-pressed={view === 'year'} onClick={onYear}>
        Financial year
      </Button>
    </div>
  );
}
