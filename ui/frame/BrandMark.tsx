// The letter is drawn by CSS: text inside a named link or button that is missing from its name
// fails the accessibility check (label-content-name-mismatch).
export function BrandMark({ size = 28 }: { size?: number }) {
  return (
    <span
      className="brand-mark"
      style={{ width: size, height: size, fontSize: size * 0.56 }}
      data-letter="V"
      aria-hidden="true"
    />
  );
}
