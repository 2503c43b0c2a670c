// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import { MoneyText } from './MoneyText';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function draw(value: number): HTMLElement {
  const host = document.createElement('div');
  act(() => createRoot(host).render(<MoneyText value={value} opts={{ dec: 2 }} />));
  return host;
}

describe('MoneyText', () => {
  it('draws paise as rupees', () => {
    expect(draw(-284550).textContent).toBe('−₹2,845.50');
  });

  // A stored amount the page cannot hold exactly is one unreadable figure, not a lost screen.
  it.each([2 ** 60, -(2 ** 53), 12.5, Number.NaN])('draws %d as unreadable instead of failing', (value) => {
    const span = draw(value).querySelector('span');
    expect(span?.textContent).toBe('Unreadable amount');
    expect(span?.className).toContain('money-unreadable');
  });
});
