import { useCallback, useMemo } from 'react';
import { useSearchParams } from 'react-router';
import {
  readTransactionsAddress,
  transactionsSearch,
  type TransactionsAddress,
} from '../../frame/transactionsAddress';

export interface AddressFilter {
  address: TransactionsAddress;
  /** The address's query as the writer puts it: one text per distinct filter. */
  search: string;
  /**
   * Sets these filters, keeping the others. `replace` rewrites the current history entry (a
   * search typed letter by letter is one step back, not one per letter).
   */
  change(patch: Partial<TransactionsAddress>, options?: { replace?: boolean }): void;
  /** Puts a whole filter in place, as a saved search or "Clear" does. */
  setSearch(search: string): void;
}

/** The screen's filter, read from the address and written back to it on every change. */
export function useTransactionsAddress(): AddressFilter {
  const [params, setParams] = useSearchParams();
  const address = useMemo(() => readTransactionsAddress(params), [params]);
  const search = transactionsSearch(address);
  const change = useCallback(
    (patch: Partial<TransactionsAddress>, options: { replace?: boolean } = {}) => {
      // From the current address, not the one of the last render: two quick changes both land.
      setParams(
        (now) => new URLSearchParams(transactionsSearch({ ...readTransactionsAddress(now), ...patch })),
        {
          replace: options.replace ?? false,
        },
      );
    },
    [setParams],
  );
  const setSearch = useCallback(
    (text: string) =>
      setParams(new URLSearchParams(transactionsSearch(readTransactionsAddress(new URLSearchParams(text))))),
    [setParams],
  );
  return { address, search, change, setSearch };
}
