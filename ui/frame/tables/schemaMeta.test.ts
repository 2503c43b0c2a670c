import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeDb } from '../testing/fakeDb';

vi.mock('../db', () => import('../testing/fakeDb').then((m) => m.fakeDbModule));

import { readSetting, writeSetting } from './schemaMeta';

beforeEach(() => {
  fakeDb.calls.length = 0;
  fakeDb.answers.length = 0;
  fakeDb.rows = [];
});

describe('settings', () => {
  it('keeps settings in schema_meta, one row per key', async () => {
    fakeDb.answers.push([{ value: 'v' }], []);
    expect(await readSetting('k')).toBe('v');
    expect(await readSetting('missing')).toBeNull();
    await writeSetting('k', 'w');
    expect(fakeDb.calls[2]?.sql).toContain('ON CONFLICT (key) DO UPDATE SET value = excluded.value');
    expect(fakeDb.calls[2]?.params).toEqual(['k', 'w']);
  });

  // The bridge binds parameters in the order the placeholders first appear in the text.
  it.each([
    ['the setting read', () => readSetting('k')],
    ['the setting write', () => writeSetting('k', 'v')],
  ] as const)('numbers the placeholders of %s in order of first use', async (_name, run) => {
    await run();
    const sql = fakeDb.calls[0]?.sql ?? '';
    const firstUse = [...new Set([...sql.matchAll(/\$(\d+)/g)].map((m) => Number(m[1])))];
    expect(firstUse).toEqual(firstUse.map((_, i) => i + 1));
    expect(firstUse).toHaveLength(fakeDb.calls[0]?.params.length ?? -1);
  });
});
