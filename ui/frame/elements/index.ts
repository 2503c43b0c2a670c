export { Button, type ButtonProps } from './Button';
export { Chip, type ChipProps } from './Chip';
export { Card } from './Card';
export { AddCard, type AddCardProps } from './AddCard';
export { Backdrop, type BackdropProps } from './Backdrop';
export { MoneyText, type MoneyTextProps } from './MoneyText';
export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export { FormDialog, type FormDialogProps } from './FormDialog';
export { useEscapeKey } from './useEscapeKey';
export { accountLabel } from './accountLabel';
export { AccountOptions, type AccountOptionsProps } from './AccountOptions';
export {
  Field,
  InputField,
  SelectField,
  type FieldProps,
  type InputFieldProps,
  type SelectFieldProps,
} from './Field';
export { YAxisTicks } from './YAxisTicks';
