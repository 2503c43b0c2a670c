// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CsvImportWizard } from './CsvImportWizard';

vi.mock('../../frame/db', () => ({
  getDb: async () => ({
    select: async () => [],
    execute: async () => ({ rowsAffected: 0, lastInsertId: 0 }),
  }),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;

beforeEach(() => {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
});

/** A chosen file whose text arrives when the test says so. */
function slowFile(name: string, text: string) {
  let arrive = () => {};
  const read = new Promise<string>((resolve) => (arrive = () => resolve(text)));
  return { file: { name, text: () => read } as unknown as File, arrive };
}

async function choose(file: File) {
  const input = host.querySelector<HTMLInputElement>('input[type="file"]');
  if (!input) throw new Error('no file input');
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
}

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

describe('CsvImportWizard file choice', () => {
  // Whatever order the reads finish in, the wizard shows the file chosen last.
  it.each([
    ['the older read finishing last', ['new', 'old']],
    ['the older read finishing first', ['old', 'new']],
  ])('keeps the newer file with %s', async (_, order) => {
    await act(async () =>
      root.render(
        <CsvImportWizard
          bookId="book_1"
          accounts={[]}
          categories={[]}
          onImported={() => {}}
          onStopped={() => {}}
          onClose={() => {}}
        />,
      ),
    );
    const reads = {
      old: slowFile('old.csv', 'date,amount_inr\n2026-01-01,10\n'),
      new: slowFile('new.csv', 'date,amount_inr,notes\n2026-02-01,20,x\n2026-02-02,30,y\n'),
    };
    await choose(reads.old.file);
    await choose(reads.new.file);
    for (const which of order) {
      reads[which as 'old' | 'new'].arrive();
      await settle();
    }
    expect(host.querySelector('.import-file-name')?.textContent).toBe('new.csv');
    expect(host.textContent).toContain('2 rows · 3 columns');
  });
});
