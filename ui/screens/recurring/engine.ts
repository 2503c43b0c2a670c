// The recurrence engine's two commands, as the recurring screen asks them.
import { callCommand } from '../../frame/commands';
import type { Frequency } from '../../frame/tables/recurrence';

/** The rule as the engine commands take it. */
export interface RecurrenceArgs {
  frequency: Frequency;
  interval: number;
  startDate: string;
  endDate: string | null;
  dayOfMonth: number | null;
  weekdayMask: number;
}

/** The RRULE text of a rule; fails with the engine's own message for a bad rule. */
export async function toRruleString(rule: RecurrenceArgs): Promise<string> {
  return callCommand<string>('recurrence_to_rrule_string', { input: rule });
}

/** Up to `n` occurrence dates ("YYYY-MM-DD") on or after `from`, ascending. */
export async function nextOccurrences(rule: RecurrenceArgs, from: string, n: number): Promise<string[]> {
  return callCommand<string[]>('recurrence_next_occurrences', { input: { recurrence: rule, from, n } });
}
