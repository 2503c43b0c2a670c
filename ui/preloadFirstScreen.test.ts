import { describe, expect, it } from 'vitest';
import { chunkClosure, firstScreenFiles } from './preloadFirstScreen';

const chunk = (fileName: string, imports: string[], extra: object = {}) => ({
  type: 'chunk',
  fileName,
  facadeModuleId: null,
  isEntry: false,
  imports,
  ...extra,
});

const bundle = {
  'index.js': chunk('index.js', [], { isEntry: true, facadeModuleId: '/src/main.tsx' }),
  'Overview.js': chunk('Overview.js', ['index.js', 'Card.js', 'd3.js'], {
    facadeModuleId: '/src/screens/overview/OverviewScreen.tsx',
    viteMetadata: { importedCss: new Set(['Overview.css']) },
  }),
  'Card.js': chunk('Card.js', ['index.js', 'd3.js'], {
    viteMetadata: { importedCss: new Set(['lists.css']) },
  }),
  'd3.js': chunk('d3.js', []),
  'Other.js': chunk('Other.js', ['Card.js'], { facadeModuleId: '/src/screens/other/Other.tsx' }),
  'app.js': chunk('app.js', ['index.js', 'd3.js'], { facadeModuleId: '/src/app.tsx' }),
  'Overview.css': { type: 'asset' },
};

describe('the first screen preload', () => {
  it("lists the screen's chunk and what it imports, once each, without the entry", () => {
    expect(chunkClosure(bundle, '/screens/overview/OverviewScreen.tsx')).toEqual({
      scripts: ['Overview.js', 'Card.js', 'd3.js'],
      styles: ['Overview.css', 'lists.css'],
    });
  });

  it('fails the build when the screen is not in it', () => {
    expect(() => chunkClosure(bundle, '/screens/gone/Gone.tsx')).toThrow(
      'no chunk for /screens/gone/Gone.tsx',
    );
  });

  it('lists the app before the screen, a chunk both import once', () => {
    expect(firstScreenFiles(bundle, ['/app.tsx', '/screens/overview/OverviewScreen.tsx'])).toEqual({
      scripts: ['app.js', 'd3.js', 'Overview.js', 'Card.js'],
      styles: ['Overview.css', 'lists.css'],
    });
  });
});
