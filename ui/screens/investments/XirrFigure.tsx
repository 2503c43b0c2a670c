import { useId } from 'react';
import type { XirrResult } from '../../frame/xirr';
import { xirrText } from './figures';

/**
 * A rate, or "—" whose reason shows on hover and on keyboard focus and is its accessible
 * description, so a screen reader hears why there is no figure.
 */
export function XirrFigure({ result }: { result: XirrResult }) {
  const tipId = useId();
  if (result.ok) {
    return (
      <span className={`inv-xirr amount-${result.ratePct < 0 ? 'negative' : 'positive'}`}>
        {xirrText(result.ratePct)}
      </span>
    );
  }
  return (
    <span className="inv-why">
      <span className="inv-why-mark" tabIndex={0} aria-describedby={tipId}>
        —
      </span>
      <span className="inv-why-tip" role="tooltip" id={tipId}>
        {result.reason}
      </span>
    </span>
  );
}
