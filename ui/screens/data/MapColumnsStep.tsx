import { useId } from 'react';
import { Button, SelectField } from '../../frame/elements';
import type { TransactionType } from '../../frame/tables/transaction';
import type { DateOrder } from './bankStatement/parseDate';
import { ambiguousExamples } from './bankStatement/parseDate';
import type { SavedMapping } from './bankStatement/savedMapping';
import { SKIP, TARGETS, TRANSACTION_TYPES, type ColumnMapping, type Target } from './csvMapping';
import { DateOrderQuestion } from './DateOrderQuestion';

/** Step 2 of the import: which column is which, the fallbacks, and the date order when the file leaves it open. */
export function MapColumnsStep({
  titleId,
  busy,
  headers,
  offered,
  mapping,
  accountChoices,
  defaultAccountId,
  defaultType,
  balanceHeaders,
  detectedOrder,
  dateValues,
  answeredOrder,
  onMapByHand,
  onTarget,
  onDefaultAccount,
  onDefaultType,
  onAnswerOrder,
}: {
  titleId: string;
  busy: boolean;
  headers: ReadonlyArray<string>;
  /** The saved mapping in use, null when mapping by hand. */
  offered: SavedMapping | null;
  mapping: ColumnMapping;
  accountChoices: ReadonlyArray<{ id: string; label: string }>;
  defaultAccountId: string;
  defaultType: TransactionType;
  balanceHeaders: ReadonlyArray<string>;
  detectedOrder: DateOrder | 'ask';
  dateValues: ReadonlyArray<string>;
  answeredOrder: DateOrder | null;
  onMapByHand(): void;
  onTarget(target: Target, header: string): void;
  onDefaultAccount(id: string): void;
  onDefaultType(type: TransactionType): void;
  onAnswerOrder(order: DateOrder): void;
}) {
  const ids = { account: useId(), type: useId(), map: useId() };
  return (
    <section className="import-step" aria-labelledby={`${titleId}-2`}>
      <h3 className="import-step-title" id={`${titleId}-2`}>
        2 · Map columns
      </h3>
      {offered && (
        <div className="import-offer" role="status">
          <span>
            Using your saved mapping <strong>{offered.name}</strong> for files with these columns.
          </span>
          <Button size="small" onClick={onMapByHand} disabled={busy}>
            Map by hand instead
          </Button>
        </div>
      )}
      <div className="import-map">
        {TARGETS.map(({ target, label, required }) => (
          <SelectField
            key={target}
            label={`${label}${required ? ' *' : ''}`}
            id={`${ids.map}-${target}`}
            value={mapping[target]}
            disabled={busy}
            onChange={(e) => onTarget(target, e.target.value)}
          >
            <option value={SKIP}>(skip)</option>
            {headers.map((h) => (
              <option key={h} value={h}>
                {h}
              </option>
            ))}
          </SelectField>
        ))}
        <SelectField
          label="Default account (fallback)"
          id={ids.account}
          value={defaultAccountId}
          disabled={busy}
          onChange={(e) => onDefaultAccount(e.target.value)}
        >
          <option value="">—</option>
          {accountChoices.map((a) => (
            <option key={a.id} value={a.id}>
              {a.label}
            </option>
          ))}
        </SelectField>
        <SelectField
          label="Default type (fallback)"
          id={ids.type}
          value={defaultType}
          disabled={busy}
          onChange={(e) => onDefaultType(e.target.value as TransactionType)}
        >
          {TRANSACTION_TYPES.map((t) => (
            <option key={t} value={t}>
              {t}
            </option>
          ))}
        </SelectField>
      </div>
      <p className="hint">
        * Date, and either an Amount or a Debit / Credit pair. Dates may be written as 2026-04-05, 05/04/2026,
        05-04-26 or 05-Apr-2026.
        {balanceHeaders.length > 0 &&
          ` The ${balanceHeaders.join(', ')} column is a running balance and is not imported.`}
      </p>
      {detectedOrder === 'ask' && (
        <DateOrderQuestion
          examples={ambiguousExamples(dateValues)}
          value={answeredOrder}
          disabled={busy}
          onChange={onAnswerOrder}
        />
      )}
    </section>
  );
}
