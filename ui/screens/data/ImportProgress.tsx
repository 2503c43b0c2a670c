/** The running import's bar, "{done} of {total}". */
export function ImportProgress({ done, total }: { done: number; total: number }) {
  return (
    <div className="import-progress">
      <progress
        max={Math.max(total, 1)}
        // The rows without an id go in one statement: until it answers the bar only shows motion.
        value={done || undefined}
        aria-label="Records imported"
        aria-valuetext={`${done} of ${total}`}
      />
      <span className="hint" aria-hidden="true">
        {done} of {total}
      </span>
    </div>
  );
}
