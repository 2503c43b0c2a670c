// A mapping the user kept for a bank's layout: found again by the file's header row, and read
// back defensively, since a stored text may be from an older program or edited by hand.
import type { TransactionType } from '../../../frame/tables/transaction';
import { emptyMapping, SKIP, TARGETS, TRANSACTION_TYPES, type ColumnMapping } from '../csvMapping';
import type { DateOrder } from './parseDate';

export interface SavedMapping {
  name: string;
  mapping: ColumnMapping;
  dateOrder: DateOrder;
  defaultAccountId: string;
  defaultType: TransactionType;
}

export const MAPPING_KEY_PREFIX = 'csv_mapping:';
export const RULES_KEY_PREFIX = 'csv_category_rules:';
export const NAME_MAX = 80;

/** The storage key of a header row: its cells trimmed and lower-cased, so spacing and case do not matter. */
export function mappingKey(headers: ReadonlyArray<string>): string {
  return MAPPING_KEY_PREFIX + JSON.stringify(headers.map((h) => h.trim().toLowerCase()));
}

export function rulesKey(bookId: string): string {
  return RULES_KEY_PREFIX + bookId;
}

export function encodeMapping(saved: SavedMapping): string {
  return JSON.stringify(saved);
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null;

/**
 * The stored text as a mapping for a file with these headers, or null when it is not one. A target
 * naming a header the file lacks is skipped rather than trusted.
 */
export function decodeMapping(text: string, headers: ReadonlyArray<string>): SavedMapping | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(value) || typeof value.name !== 'string' || !isRecord(value.mapping)) return null;
  const mapping = emptyMapping();
  for (const { target } of TARGETS) {
    const header = value.mapping[target];
    if (typeof header === 'string' && headers.includes(header)) mapping[target] = header;
    else mapping[target] = SKIP;
  }
  const dateOrder: DateOrder = value.dateOrder === 'mdy' ? 'mdy' : 'dmy';
  const type = TRANSACTION_TYPES.find((t) => t === value.defaultType) ?? 'expense';
  const account = typeof value.defaultAccountId === 'string' ? value.defaultAccountId : '';
  return {
    name: value.name.slice(0, NAME_MAX),
    mapping,
    dateOrder,
    defaultAccountId: account,
    defaultType: type,
  };
}

/** The user's own rules as stored; entries that are not rules are dropped. */
export function decodeRules(text: string | null): { pattern: string; categoryId: string }[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.flatMap((r: unknown) =>
    isRecord(r) &&
    typeof r.pattern === 'string' &&
    typeof r.categoryId === 'string' &&
    r.pattern.trim() !== ''
      ? [{ pattern: r.pattern.trim(), categoryId: r.categoryId }]
      : [],
  );
}
