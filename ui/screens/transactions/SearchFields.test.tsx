// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SearchFields } from './SearchFields';
import { TYPING_PAUSE_MS } from './useDebouncedField';
import { useTransactionsAddress } from './useTransactionsAddress';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** The filter bar's typed fields with the screen's two whole-filter writers beside them. */
function Probe() {
  const { address, change, setSearch, typing } = useTransactionsAddress();
  return (
    <>
      <button type="button" onClick={() => setSearch('')}>
        Clear
      </button>
      <button type="button" onClick={() => setSearch('?q=salary')}>
        Saved
      </button>
      <SearchFields address={address} change={change} typing={typing} />
    </>
  );
}

let root: Root;
let container: HTMLDivElement;
let router: ReturnType<typeof createMemoryRouter>;

const field = (label: string) => container.querySelector<HTMLInputElement>(`[aria-label="${label}"]`)!;
const button = (text: string) =>
  Array.from(container.querySelectorAll('button')).find((b) => b.textContent === text)!;

function type(input: HTMLInputElement, text: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

beforeEach(async () => {
  vi.useFakeTimers();
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
  router = createMemoryRouter([{ path: '/', element: <Probe /> }], { initialEntries: ['/?account=acc_1'] });
  await act(async () => root.render(<RouterProvider router={router} />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.useRealTimers();
});

describe('typed filter fields', () => {
  it('apply what is typed after the pause, on top of the other filters', async () => {
    await act(async () => type(field('Search'), 'rent'));
    await act(async () => vi.advanceTimersByTime(TYPING_PAUSE_MS));
    expect(router.state.location.search).toBe('?account=acc_1&q=rent');
  });

  // The pause runs out before the page is drawn again: the text typed before the whole filter
  // was replaced must not land on top of (or in place of) the new one.
  it.each([
    { typed: 'Search', writer: 'Clear', address: '', shown: '' },
    { typed: 'Search', writer: 'Saved', address: '?q=salary', shown: 'salary' },
    { typed: 'Minimum amount', writer: 'Clear', address: '', shown: '' },
    { typed: 'Maximum amount', writer: 'Saved', address: '?q=salary', shown: '' },
  ])(
    'drop text typed in $typed when $writer writes the address',
    async ({ typed, writer, address, shown }) => {
      await act(async () => type(field(typed), '1500'));
      await act(async () => {
        button(writer).click();
        vi.advanceTimersByTime(TYPING_PAUSE_MS);
      });
      await act(async () => vi.advanceTimersByTime(TYPING_PAUSE_MS));
      expect(router.state.location.search).toBe(address);
      expect(field(typed).value).toBe(shown);
    },
  );
});
