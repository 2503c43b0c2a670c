import { arc } from 'd3-shape';
import { kindColour, kindLabel } from './kinds';
import type { Slice } from './figures';

const RADIUS = 30;
const STROKE = 14;
const slicePath = arc<Slice>()
  .innerRadius(RADIUS - STROKE / 2)
  .outerRadius(RADIUS + STROKE / 2);

/** The ring of current values by holding, coloured by kind; only its background with no value. */
export function AllocationDonut({ slices }: { slices: ReadonlyArray<Slice> }) {
  return (
    <svg
      className="allocation-donut"
      width={140}
      height={140}
      viewBox="0 0 80 80"
      role="img"
      aria-label="Allocation donut chart"
    >
      <circle cx={40} cy={40} r={RADIUS} fill="none" stroke="var(--line)" strokeWidth={STROKE} />
      <g transform="translate(40 40)">
        {slices.map((slice) => (
          <path
            key={slice.id}
            d={slicePath(slice) ?? ''}
            fill={kindColour(slice.kind)}
            data-kind={slice.kind}
          >
            <title>{`${slice.name} (${kindLabel(slice.kind)}): ${(slice.share * 100).toFixed(1)} %`}</title>
          </path>
        ))}
      </g>
    </svg>
  );
}
