/**
 * `part` of `whole` as a whole percent, halves up, from 0 to 100; a whole below 1 counts as 1.
 * In integers, so an exact half is a half: round(p / w × 100) = ⌊(200p + w) / 2w⌋, in BigInt so
 * amounts near the largest safe integer keep every digit.
 */
export function halfUpPercent(part: number, whole: number): number {
  const w = BigInt(Math.max(1, Math.trunc(whole)));
  const p = BigInt(Math.max(0, Math.trunc(part)));
  return Math.min(100, Number((200n * p + w) / (2n * w)));
}
