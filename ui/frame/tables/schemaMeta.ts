// The schema_meta table beyond the schema version: the page's saved settings, one row per key
// (the statement import's column mappings and category rules). It has no stamps.
import { getDb } from '../db';

export async function readSetting(key: string): Promise<string | null> {
  const db = await getDb();
  const [row] = await db.select<{ value: string }>('SELECT value FROM schema_meta WHERE key = $1', [key]);
  return row?.value ?? null;
}

export async function writeSetting(key: string, value: string): Promise<void> {
  const db = await getDb();
  await db.execute(
    'INSERT INTO schema_meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value',
    [key, value],
  );
}
