import { useId, useState } from 'react';
import { AddCard, Field, InputField } from '../../frame/elements';
import { errorText } from '../../frame/errors';
import { useExclusiveAction } from '../../frame/hooks';
import { amountTyping, parseMoneyInput } from '../../frame/money';
import { insertInvestment } from '../../frame/tables/investment';
import { DEFAULT_INVESTMENT_KIND } from './kinds';
import { KindSelect } from './KindSelect';

export function AddHolding({
  bookId,
  onAdded,
  onError,
}: {
  bookId: string;
  onAdded(): Promise<void>;
  onError(text: string): void;
}) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState(DEFAULT_INVESTMENT_KIND);
  const [value, setValue] = useState('');
  const ids = { name: useId(), kind: useId(), value: useId() };
  const adding = useExclusiveAction(onError);

  const add = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    let currentValueMinor: number;
    try {
      currentValueMinor = parseMoneyInput(value);
    } catch (e) {
      onError(errorText(e));
      return;
    }
    void adding.run(async () => {
      await insertInvestment({ bookId, name: trimmed, kind, currentValueMinor });
      setName('');
      setValue('');
      onError('');
      await onAdded();
    }, 'add');
  };

  return (
    <AddCard
      title="Add a holding"
      submitLabel="Add"
      disabled={!name.trim()}
      busy={adding.busy}
      onSubmit={add}
    >
      <InputField
        label="Name"
        id={ids.name}
        fieldClassName="field-grow"
        placeholder="e.g. Index Fund"
        maxLength={64}
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <Field label="Kind" id={ids.kind}>
        <KindSelect id={ids.kind} value={kind} onChange={setKind} />
      </Field>
      <InputField
        label="Current value"
        id={ids.value}
        fieldClassName="field-grow"
        className="num"
        inputMode="decimal"
        placeholder="Current value (optional)"
        value={value}
        onChange={(e) => setValue(amountTyping(e.target.value))}
      />
    </AddCard>
  );
}
