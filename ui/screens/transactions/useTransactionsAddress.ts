import { useCallback, useEffect, useMemo, useState } from 'react';
import { useSearchParams } from 'react-router';
import {
  readTransactionsAddress,
  transactionsSearch,
  type TransactionsAddress,
} from '../../frame/transactionsAddress';
import { pendingTyping, type PendingTyping } from './useDebouncedField';

export interface AddressFilter {
  address: TransactionsAddress;
  /** The address's query as the writer puts it: one text per distinct filter. */
  search: string;
  /**
   * Sets these filters, keeping the others. `replace` rewrites the current history entry (a
   * search typed letter by letter is one step back, not one per letter). `typed` is a typed
   * field's own write; any other drops what the typed fields still hold back.
   */
  change(patch: Partial<TransactionsAddress>, options?: { replace?: boolean; typed?: boolean }): void;
  /** Puts a whole filter in place, as a saved search or "Clear" does. */
  setSearch(search: string): void;
  typing: PendingTyping;
}

/** The screen's filter, read from the address and written back to it on every change. */
export function useTransactionsAddress(): AddressFilter {
  const [params, setParams] = useSearchParams();
  const address = useMemo(() => readTransactionsAddress(params), [params]);
  const search = transactionsSearch(address);
  const [typing] = useState(pendingTyping);
  useEffect(() => {
    const drop = () => typing.drop();
    window.addEventListener('popstate', drop);
    return () => window.removeEventListener('popstate', drop);
  }, [typing]);
  const change = useCallback(
    (patch: Partial<TransactionsAddress>, options: { replace?: boolean; typed?: boolean } = {}) => {
      if (!options.typed) typing.drop();
      // From the current address, not the one of the last render: two quick changes both land.
      setParams(
        (now) => new URLSearchParams(transactionsSearch({ ...readTransactionsAddress(now), ...patch })),
        {
          replace: options.replace ?? false,
        },
      );
    },
    [setParams, typing],
  );
  const setSearch = useCallback(
    (text: string) => {
      typing.drop();
      setParams(new URLSearchParams(transactionsSearch(readTransactionsAddress(new URLSearchParams(text)))));
    },
    [setParams, typing],
  );
  return { address, search, change, setSearch, typing };
}
