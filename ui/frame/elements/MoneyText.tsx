import type { HTMLAttributes } from 'react';
import { fmtINR, paise, type FmtOptions } from '../money';

export interface MoneyTextProps extends HTMLAttributes<HTMLSpanElement> {
  value: number;
  opts?: FmtOptions;
}

/** An amount in paise, drawn with tabular figures so columns of money line up. */
export function MoneyText({ value, opts, className, ...rest }: MoneyTextProps) {
  return (
    <span className={`money${className ? ` ${className}` : ''}`} {...rest}>
      {fmtINR(paise(value), opts)}
    </span>
  );
}
