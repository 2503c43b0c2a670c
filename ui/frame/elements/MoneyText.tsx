import type { HTMLAttributes } from 'react';
import { fmtINR, type FmtOptions } from '../money';

export interface MoneyTextProps extends HTMLAttributes<HTMLSpanElement> {
  value: number;
  opts?: FmtOptions;
}

/**
 * An amount in paise, drawn with tabular figures so columns of money line up. A value that is no
 * exact paise count (a stored amount beyond ±(2^53 − 1), a fraction) reads "Unreadable amount":
 * one figure lost, not the screen.
 */
export function MoneyText({ value, opts, className, ...rest }: MoneyTextProps) {
  const readable = Number.isSafeInteger(value);
  const classes = `money${readable ? '' : ' money-unreadable'}${className ? ` ${className}` : ''}`;
  return (
    <span className={classes} {...rest}>
      {readable ? fmtINR(value + 0, opts) : 'Unreadable amount'}
    </span>
  );
}
