// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { answerPathDialog } from '../dialogs/answerPathDialog';
import { pathDialogStore } from '../dialogs/fileDialogs';
import { buildExportTransactions } from '../tables/transaction';
import { exportTransactionsCsv } from './exportTransactions';

afterEach(() => {
  vi.restoreAllMocks();
  pathDialogStore.setState({ request: null });
});

const account = { id: 'acc_1', name: 'Savings', kind: 'bank', openingBalanceMinor: 5, archived: 0 };
const category = { id: 'cat_1', name: 'Food', kind: 'expense', color: '#fff' };

describe('exportTransactionsCsv', () => {
  it('asks where first, then has the back end write the filtered rows there', async () => {
    const fetchMock = vi
      .spyOn(globalThis, 'fetch')
      .mockResolvedValue(new Response(JSON.stringify({ ok: null }), { status: 200 }));
    const filters = { accountId: 'acc_1', dateFrom: '2026-04-01' };
    const exporting = exportTransactionsCsv({
      bookId: 'book_1',
      filters,
      accounts: [account],
      categories: [category],
      bookName: 'Personal',
    });
    expect(fetchMock).not.toHaveBeenCalled();
    const request = answerPathDialog('/tmp/out.csv');
    expect(request.options.defaultPath).toMatch(/^personal-transactions-\d{8}-\d{4}\.csv$/);
    await expect(exporting).resolves.toBe('/tmp/out.csv');

    expect(fetchMock).toHaveBeenCalledOnce();
    const [url, init] = fetchMock.mock.calls[0] ?? [];
    expect(url).toBe('/ipc/export_transactions_csv');
    const { sql, params } = buildExportTransactions('book_1', filters);
    // The lookups travel as id, name and kind only; the filters only as bound values.
    expect(JSON.parse(String(init?.body))).toEqual({
      path: '/tmp/out.csv',
      sql,
      params,
      accounts: [{ id: 'acc_1', name: 'Savings', kind: 'bank' }],
      categories: [{ id: 'cat_1', name: 'Food', kind: 'expense' }],
    });
    expect(sql).not.toContain('acc_1');
    expect(params).toEqual(['book_1', '2026-04-01', 'acc_1', 100000, 0]);
  });

  it('reads at most the limit given', async () => {
    const fetchMock = vi
      .spyOn(globalThis, 'fetch')
      .mockResolvedValue(new Response(JSON.stringify({ ok: null }), { status: 200 }));
    const exporting = exportTransactionsCsv({
      bookId: 'b',
      filters: {},
      accounts: [],
      categories: [],
      limit: 0,
    });
    answerPathDialog('/tmp/none.csv');
    await exporting;
    expect(JSON.parse(String(fetchMock.mock.calls[0]?.[1]?.body)).params).toEqual(['b', 0, 0]);
  });

  it('does nothing when the dialog is cancelled, and rejects with the back end text', async () => {
    const fetchMock = vi.spyOn(globalThis, 'fetch');
    const cancelled = exportTransactionsCsv({ bookId: 'b', filters: {}, accounts: [], categories: [] });
    answerPathDialog(null);
    await expect(cancelled).resolves.toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();

    fetchMock.mockResolvedValue(
      new Response(
        JSON.stringify({ error: 'a file cannot be saved in the data folder; choose another place' }),
        {
          status: 200,
        },
      ),
    );
    const refused = exportTransactionsCsv({ bookId: 'b', filters: {}, accounts: [], categories: [] });
    answerPathDialog('/data/x.csv');
    await expect(refused).rejects.toThrow(
      new Error('a file cannot be saved in the data folder; choose another place'),
    );
  });
});
