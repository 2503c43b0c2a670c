import { useId, useState } from 'react';
import { Field, FormDialog, InputField } from '../../frame/elements';
import { useExclusiveAction } from '../../frame/hooks';
import { updateInvestment, type Investment } from '../../frame/tables/investment';
import { KindSelect } from './KindSelect';

export interface EditInvestmentDialogProps {
  investment: Investment;
  /** After a save; the owner closes the dialog and reloads. */
  onSaved(): Promise<void>;
  onClose(): void;
}

/** Renames a holding and changes its kind; its errors stay inside the dialog. */
export function EditInvestmentDialog({ investment, onSaved, onClose }: EditInvestmentDialogProps) {
  const [name, setName] = useState(investment.name);
  const [kind, setKind] = useState(investment.kind);
  const ids = { name: useId(), kind: useId() };
  const save = useExclusiveAction();

  const submit = () => {
    const trimmed = name.trim();
    if (!trimmed) {
      save.setError('Name cannot be empty.');
      return;
    }
    void save.run(async () => {
      await updateInvestment(investment.id, { name: trimmed, kind });
      await onSaved();
    }, 'save');
  };

  return (
    <FormDialog
      title="Edit investment"
      closeButton
      busy={save.busy}
      error={save.error}
      onSubmit={submit}
      onCancel={onClose}
      submitLabel="Save changes"
    >
      <InputField
        label="Name"
        id={ids.name}
        maxLength={64}
        autoFocus
        value={name}
        onChange={(e) => setName(e.target.value)}
      />
      <Field label="Type" id={ids.kind}>
        <KindSelect id={ids.kind} value={kind} onChange={setKind} disabled={save.busy} />
      </Field>
    </FormDialog>
  );
}
