// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it, vi } from 'vitest';
import { AddCard } from './AddCard';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const field = <input id="n" />;

// The add forms wrote this markup by hand before; the look and the accessible names must not move.
describe('AddCard', () => {
  it.each([
    [
      'a titled form, its button off until the fields allow it',
      <AddCard title="Add a book" submitLabel="Create" disabled onSubmit={() => {}}>
        {field}
      </AddCard>,
      '<div class="card add-card"><h2 class="card-title">Add a book</h2><form class="add-form"><input id="n"/><button type="submit" class="btn btn-primary" disabled="">Create</button></form></div>',
    ],
    [
      'a heading that names the form, a grid of its own, busy',
      <AddCard
        title="Log a contribution"
        titleId="t"
        formClassName="loan-form"
        submitVariant="accent"
        submitLabel="Saving..."
        disabled={false}
        busy
        onSubmit={() => {}}
      >
        {field}
      </AddCard>,
      '<div class="card add-card"><h2 class="card-title" id="t">Log a contribution</h2><form class="add-form loan-form" aria-labelledby="t"><input id="n"/><button type="submit" class="btn btn-accent" disabled="" aria-busy="true">Saving...</button></form></div>',
    ],
    [
      'a heading row of its own, idle',
      <AddCard
        head={<div className="row">Add an item</div>}
        submitLabel="Add"
        busy={false}
        onSubmit={() => {}}
      >
        {field}
      </AddCard>,
      '<div class="card add-card"><div class="row">Add an item</div><form class="add-form"><input id="n"/><button type="submit" class="btn btn-primary" aria-busy="false">Add</button></form></div>',
    ],
  ])('%s', (_name, element, markup) => {
    expect(renderToStaticMarkup(element)).toBe(markup);
  });

  it('submits through its handler, never by loading the page', async () => {
    const onSubmit = vi.fn();
    const host = document.createElement('div');
    const root = createRoot(host);
    await act(async () =>
      root.render(
        <AddCard title="Add" submitLabel="Add" onSubmit={onSubmit}>
          {field}
        </AddCard>,
      ),
    );
    const submit = new Event('submit', { bubbles: true, cancelable: true });
    await act(async () => host.querySelector('form')!.dispatchEvent(submit));
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(submit.defaultPrevented).toBe(true);
    act(() => root.unmount());
  });
});
