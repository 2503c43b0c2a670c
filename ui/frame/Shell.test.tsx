// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it, vi } from 'vitest';

vi.mock('./books', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./books')>()),
  listBooks: async () => [],
}));

const { NotFound, Shell } = await import('./Shell');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Broken(): never {
  throw new Error('paise() expects an integer; got 12.5');
}

describe('shell', () => {
  it('keeps the top bar when a screen fails to draw, and recovers on navigation', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const router = createMemoryRouter(
      [
        {
          path: '/',
          element: <Shell />,
          children: [
            { path: 'broken', element: <Broken /> },
            { path: 'settings/books', element: <p>books screen</p> },
            { path: '*', element: <NotFound /> },
          ],
        },
      ],
      { initialEntries: ['/broken'] },
    );
    const container = document.createElement('div');
    const root = createRoot(container);
    await act(async () => root.render(<RouterProvider router={router} />));
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(
      'This screen could not be shown: paise() expects an integer; got 12.5',
    );
    expect(container.querySelector('nav')).not.toBeNull();

    await act(() => router.navigate('/settings/books'));
    expect(container.querySelector('[role="alert"]')).toBeNull();
    expect(container.textContent).toContain('books screen');
    expect(container.querySelector('a.back-link')?.textContent).toBe('‹ Settings');

    await act(() => router.navigate('/nowhere'));
    expect(container.querySelector('.screen')?.textContent).toBe('Not Found');
    act(() => root.unmount());
  });
});
