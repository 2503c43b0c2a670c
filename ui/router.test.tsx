// @vitest-environment jsdom
import { act, type ComponentType } from 'react';
import { createRoot } from 'react-dom/client';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('./frame/tables/book', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./frame/tables/book')>()),
  listBooks: async () => [],
}));

const { NotFound, Shell } = await import('./frame/Shell');
const { routes, screen } = await import('./router');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Load = () => Promise<Record<'Screen', ComponentType>>;

/** A load the test finishes by hand. */
function heldLoad() {
  let finish: (outcome: { screen?: ComponentType; error?: Error }) => void = () => undefined;
  const load = vi.fn<Load>(
    () =>
      new Promise((resolve, reject) => {
        finish = ({ screen, error }) => (error ? reject(error) : resolve({ Screen: screen ?? (() => null) }));
      }),
  );
  return { load, finish: (outcome: { screen?: ComponentType; error?: Error }) => finish(outcome) };
}

function shellRouter(load: Load, at: string) {
  return createMemoryRouter(
    [
      {
        path: '/',
        element: <Shell />,
        children: [
          { path: 'held', ...screen(load, 'Screen') },
          { path: 'other', element: <p>other screen</p> },
          { path: '*', element: <NotFound /> },
        ],
      },
    ],
    { initialEntries: [at] },
  );
}

let root: ReturnType<typeof createRoot> | undefined;
afterEach(() => {
  if (root) act(() => root?.unmount());
  root = undefined;
});

async function draw(router: ReturnType<typeof createMemoryRouter>) {
  const container = document.createElement('div');
  // Every element that ever appears, so a fallback shown for a moment is seen too.
  const seen = new Set<string>();
  new MutationObserver(() =>
    container.querySelectorAll('[class]').forEach((e) => seen.add(e.className)),
  ).observe(container, { childList: true, subtree: true });
  root = createRoot(container);
  await act(async () => root?.render(<RouterProvider router={router} />));
  return { container, seen };
}

describe('screen routes', () => {
  it("start loading the current screen's code when the router is made, before anything is drawn", () => {
    const { load } = heldLoad();
    shellRouter(load, '/held');
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('show the screen once its code is in, never a loading fallback in its place', async () => {
    const { load, finish } = heldLoad();
    const router = shellRouter(load, '/held');
    const { container, seen } = await draw(router);
    await act(async () => finish({ screen: () => <h1>Held screen</h1> }));
    expect(container.querySelector('main.screen h1')?.textContent).toBe('Held screen');
    expect(seen.has('screen-loading')).toBe(false);
  });

  it('keep the screen you are on until the next one has loaded', async () => {
    const { load, finish } = heldLoad();
    const router = shellRouter(load, '/other');
    const { container, seen } = await draw(router);
    await act(async () => void router.navigate('/held'));
    expect(container.textContent).toContain('other screen');
    await act(async () => finish({ screen: () => <h1>Held screen</h1> }));
    expect(container.querySelector('main.screen h1')?.textContent).toBe('Held screen');
    expect(seen.has('screen-loading')).toBe(false);
  });

  it('show a screen whose code fails to load as an error inside the shell, and recover on navigation', async () => {
    const { load, finish } = heldLoad();
    const router = shellRouter(load, '/held');
    const { container } = await draw(router);
    await act(async () => finish({ error: new Error('Failed to fetch dynamically imported module') }));
    await vi.waitFor(() =>
      expect(container.querySelector('[role="alert"]')?.textContent).toBe(
        'This screen could not be shown: Failed to fetch dynamically imported module',
      ),
    );
    expect(container.querySelector('nav')).not.toBeNull();
    await act(() => router.navigate('/other'));
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(container.textContent).toContain('other screen');
  });
});

describe('the route table', () => {
  it('answers the root with the overview before drawing', async () => {
    const router = createMemoryRouter(routes, { initialEntries: ['/'] });
    // The overview screen is loaded on demand: a busy machine can take seconds to load it.
    await vi.waitFor(() => expect(router.state.initialized).toBe(true), { timeout: 4_000 });
    expect(router.state.location.pathname).toBe('/overview');
    // Replaced, so Back does not return to the bare root.
    expect(router.state.historyAction).toBe('REPLACE');
  });
});
