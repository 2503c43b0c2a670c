import { useEffect, useId, useRef, useState } from 'react';
import { Card, MoneyText } from '../../frame/elements';
import { amountTyping } from '../../frame/money';
import { valueField } from './figures';

export interface ValueTileProps {
  /** The value today: the value typed plus what moved since. */
  valueMinor: number;
  /** How that was reached, when money moved since the value was typed. */
  since?: string | null;
  /** Parses and saves the typed text; resolves true when saved (the field then closes). */
  onSave(text: string): Promise<boolean>;
}

/**
 * The current value, updated in place: a click opens a field with the value (paise kept);
 * Enter or leaving the field saves (leaving it untouched does not), Escape cancels. One save at
 * a time, so Enter and the blur that follows it never write twice.
 */
export function ValueTile({ valueMinor, since = null, onSave }: ValueTileProps) {
  const labelId = useId();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const settled = useRef(false);
  const prefill = useRef('');
  const inputRef = useRef<HTMLInputElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  // Closing by keyboard hands focus back to the value; closing by leaving the field does not.
  const refocus = useRef(false);

  useEffect(() => {
    if (editing) {
      inputRef.current?.focus();
      inputRef.current?.select();
    } else if (refocus.current) {
      refocus.current = false;
      buttonRef.current?.focus();
    }
  }, [editing]);

  const open = () => {
    settled.current = false;
    prefill.current = valueField(valueMinor);
    setText(prefill.current);
    setEditing(true);
  };

  const save = async (byKey: boolean) => {
    if (settled.current) return;
    settled.current = true;
    // Clicking away from an untouched field writes nothing, so the stamp of the last real update
    // survives; Enter is a deliberate save and stamps even an unchanged value.
    if (!byKey && text === prefill.current) {
      setEditing(false);
      return;
    }
    if (await onSave(text)) {
      refocus.current = byKey;
      setEditing(false);
    } else {
      settled.current = false;
    }
  };

  return (
    <Card className="inv-tile" role="group" aria-labelledby={labelId}>
      <div className="inv-tile-label" id={labelId}>
        Current value
      </div>
      {editing ? (
        <input
          ref={inputRef}
          className="input num inv-value-input"
          aria-label="Current value in rupees"
          inputMode="decimal"
          value={text}
          onChange={(e) => setText(amountTyping(e.target.value))}
          onBlur={() => void save(false)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void save(true);
            } else if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              settled.current = true;
              refocus.current = true;
              setEditing(false);
            }
          }}
        />
      ) : (
        <button
          ref={buttonRef}
          type="button"
          className="inv-value-button"
          title="Click to update from your broker app"
          onClick={open}
        >
          <MoneyText value={valueMinor} />
        </button>
      )}
      {since && <div className="hint inv-value-since">{since}</div>}
      <div className="hint inv-tile-hint">click to update</div>
    </Card>
  );
}
