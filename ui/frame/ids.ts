// Row ids: 10 Base32 digits of the creation time in ms, then 16 random Base32 characters.
const ALPHABET = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';

/** The 26-character body of a row id; `time` defaults to now. */
export function newId(time: number = Date.now()): string {
  let t = time;
  let timePart = '';
  for (let i = 0; i < 10; i++) {
    const remainder = t % 32;
    timePart = ALPHABET.charAt(remainder) + timePart;
    t = (t - remainder) / 32;
  }
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  let randomPart = '';
  for (const b of bytes) randomPart += ALPHABET.charAt(b % 32);
  return timePart + randomPart;
}

export const ID_ALPHABET = ALPHABET;
