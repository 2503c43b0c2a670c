import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { AccountOptions } from './AccountOptions';

const accounts = [
  { id: 'a1', name: 'HDFC Salary', kind: 'bank' },
  { id: 'a2', name: 'Wallet', kind: 'cash' },
];

describe('AccountOptions', () => {
  it.each([
    ['no empty choice', undefined, ''],
    ['an empty choice first', 'Pick account…', '<option value="">Pick account…</option>'],
    ['an empty choice with no text', '', '<option value=""></option>'],
  ])('%s', (_name, empty, first) => {
    expect(renderToStaticMarkup(<AccountOptions accounts={accounts} empty={empty} />)).toBe(
      `${first}<option value="a1">HDFC Salary (bank)</option><option value="a2">Wallet (cash)</option>`,
    );
  });
});
