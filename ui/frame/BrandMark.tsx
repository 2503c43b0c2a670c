export function BrandMark({ size = 28 }: { size?: number }) {
  return (
    <span
      className="brand-mark"
      style={{ width: size, height: size, fontSize: size * 0.56 }}
      aria-hidden="true"
    >
      V
    </span>
  );
}
