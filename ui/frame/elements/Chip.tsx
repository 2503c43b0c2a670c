import type { HTMLAttributes } from 'react';

export interface ChipProps extends HTMLAttributes<HTMLSpanElement> {
  tone?: 'default' | 'positive' | 'negative' | 'warn';
}

export function Chip({ tone = 'default', className, ...rest }: ChipProps) {
  return <span className={`chip chip-${tone}${className ? ` ${className}` : ''}`} {...rest} />;
}
