import { beforeEach, describe, expect, it, vi } from 'vitest';

const fake = vi.hoisted(() => ({
  calls: [] as Array<{ name: string; args: unknown }>,
  answer: (): Promise<unknown> => Promise.resolve(null),
}));
vi.mock('./commands', () => ({
  callCommand: (name: string, args: unknown) => {
    fake.calls.push({ name, args });
    return fake.answer();
  },
}));

import { xirr, xirrOfRows, type CashFlow } from './xirr';

// ₹10,000 on 2024-04-01 and on 2024-10-01, valued ₹22,000 on 2025-03-31.
const worked: CashFlow[] = [
  { date: '2024-04-01', amountMinor: -1000000 },
  { date: '2024-10-01', amountMinor: -1000000 },
  { date: '2025-03-31', amountMinor: 2200000 },
];

beforeEach(() => {
  fake.calls.length = 0;
});

describe('xirr', () => {
  it('asks compute_xirr with the flows as its input and answers the rate in percent', async () => {
    fake.answer = () => Promise.resolve(13.539956284982475);
    await expect(xirr(worked)).resolves.toEqual({ ok: true, ratePct: 13.539956284982475 });
    expect(fake.calls).toEqual([{ name: 'compute_xirr', args: { input: { flows: worked } } }]);
  });

  it.each([
    ['a refusal sentence arrives as an Error', new Error('XIRR needs at least two cash flows')],
    ['a shell that rejects with the bare text', 'XIRR needs at least two cash flows'],
  ])('turns %s into the reason, unchanged', async (_name, rejection) => {
    fake.answer = () => Promise.reject(rejection);
    await expect(xirr(worked.slice(0, 1))).resolves.toEqual({
      ok: false,
      reason: 'XIRR needs at least two cash flows',
    });
  });
});

describe('xirrOfRows', () => {
  const closing = [
    { key: 'inv_a', date: '2025-03-31', amountMinor: 2_200_000 },
    { key: 'inv_b', date: '2025-01-01', amountMinor: 5 },
  ];

  it('asks compute_xirr_of_rows once with the statement and the closing flows, and answers each set and the whole', async () => {
    fake.answer = () =>
      Promise.resolve({
        sets: [{ ratePct: 13.54 }, { error: 'XIRR needs at least two cash flows' }],
        together: { ratePct: 9.5 },
      });
    await expect(xirrOfRows('SELECT …', ['book_1'], closing)).resolves.toEqual({
      sets: [
        { ok: true, ratePct: 13.54 },
        { ok: false, reason: 'XIRR needs at least two cash flows' },
      ],
      together: { ok: true, ratePct: 9.5 },
    });
    expect(fake.calls).toEqual([
      { name: 'compute_xirr_of_rows', args: { sql: 'SELECT …', params: ['book_1'], closing } },
    ]);
  });

  it('gives every set and the whole the reason when the call itself fails', async () => {
    fake.answer = () => Promise.reject(new Error('The program stopped answering.'));
    const failed = { ok: false, reason: 'The program stopped answering.' };
    await expect(xirrOfRows('SELECT …', [], closing)).resolves.toEqual({
      sets: [failed, failed],
      together: failed,
    });
  });
});
