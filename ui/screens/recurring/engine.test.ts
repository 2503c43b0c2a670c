import { beforeEach, describe, expect, it, vi } from 'vitest';

const fake = vi.hoisted(() => ({
  commands: [] as Array<{ name: string; args: unknown }>,
}));
vi.mock('../../frame/commands', () => ({
  callCommand: async (name: string, args: unknown) => {
    fake.commands.push({ name, args });
    return name === 'recurrence_to_rrule_string' ? 'RRULE:FREQ=DAILY' : ['2025-03-05'];
  },
}));

import { nextOccurrences, toRruleString, type RecurrenceArgs } from './engine';

beforeEach(() => {
  fake.commands.length = 0;
});

const daily: RecurrenceArgs = {
  frequency: 'daily',
  interval: 1,
  startDate: '2025-03-01',
  endDate: null,
  dayOfMonth: null,
  weekdayMask: 0,
};

describe('engine commands', () => {
  it('renders the rule as `input`', async () => {
    expect(await toRruleString(daily)).toBe('RRULE:FREQ=DAILY');
    expect(fake.commands).toEqual([{ name: 'recurrence_to_rrule_string', args: { input: daily } }]);
  });

  it('asks for occurrences with the rule, from and n inside `input`', async () => {
    expect(await nextOccurrences(daily, '2025-03-05', 12)).toEqual(['2025-03-05']);
    expect(fake.commands).toEqual([
      {
        name: 'recurrence_next_occurrences',
        args: { input: { recurrence: daily, from: '2025-03-05', n: 12 } },
      },
    ]);
  });
});
