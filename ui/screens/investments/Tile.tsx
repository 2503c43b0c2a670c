import { useId, type ReactNode } from 'react';
import { Card } from '../../frame/elements';

/** One figure of a summary row: its label names the group for assistive technology. */
export function Tile({ label, children, hint }: { label: string; children: ReactNode; hint?: ReactNode }) {
  const labelId = useId();
  return (
    <Card className="inv-tile" role="group" aria-labelledby={labelId}>
      <div className="inv-tile-label" id={labelId}>
        {label}
      </div>
      <div className="inv-tile-value">{children}</div>
      {hint !== undefined && <div className="hint inv-tile-hint">{hint}</div>}
    </Card>
  );
}
