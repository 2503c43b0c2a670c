/** A chart's value axis: one grid line and label per tick, drawn inside the plot's own group. */
export function YAxisTicks({
  ticks,
  width,
}: {
  ticks: ReadonlyArray<{ value: number; y: number; label: string }>;
  width: number;
}) {
  return (
    <>
      {ticks.map((t) => (
        <g key={t.value} className="tick-y" transform={`translate(0,${t.y})`}>
          <line className="grid-line" x1={0} x2={width} />
          <text x={-8} dy="0.32em" textAnchor="end">
            {t.label}
          </text>
        </g>
      ))}
    </>
  );
}
