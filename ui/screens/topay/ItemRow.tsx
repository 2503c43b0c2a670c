import { Chip, MoneyText } from '../../frame/elements';
import type { ToPayItem } from '../../frame/tables/toPay';
import { isOverdue } from './rules';

export function ItemRow({
  item,
  today,
  busy,
  onToggle,
  onEdit,
  onRemove,
}: {
  item: ToPayItem;
  today: string;
  busy: boolean;
  onToggle(): void;
  onEdit(): void;
  onRemove(): void;
}) {
  const paid = item.paid === 1;
  return (
    <div className={`topay-row${paid ? ' topay-paid' : ''}`}>
      <input
        type="checkbox"
        className="topay-check"
        checked={paid}
        disabled={busy}
        aria-label={`Mark ${item.name} paid`}
        onChange={onToggle}
      />
      <span className="topay-name">{item.name}</span>
      <span className="topay-due num">
        {item.dueDate ?? '—'}
        {isOverdue(item, today) && <Chip tone="negative">overdue</Chip>}
      </span>
      <MoneyText className="topay-amount" value={item.amountMinor} opts={{ dec: 2 }} />
      <span className="topay-paid-on">{paid && item.paidOn ? `paid ${item.paidOn}` : ''}</span>
      <span className="topay-actions">
        <button
          type="button"
          id={`edit-${item.id}`}
          className="topay-link"
          aria-label={`Edit ${item.name}`}
          onClick={onEdit}
        >
          edit
        </button>
        <button
          type="button"
          className="topay-link topay-remove"
          aria-label={`Remove ${item.name}`}
          disabled={busy}
          onClick={onRemove}
        >
          remove
        </button>
      </span>
    </div>
  );
}
