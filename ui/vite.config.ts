/// <reference types="vitest/config" />
import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { preloadFirstScreen } from './preloadFirstScreen';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  root,
  base: '/',
  plugins: [react(), preloadFirstScreen(['/app.tsx'])],
  build: {
    outDir: process.env.VARNEL_UI_OUT ?? `${root}/dist`,
    emptyOutDir: true,
    // The page is served from memory inside the program: no source maps, no inline assets that
    // the Content-Security-Policy would refuse.
    sourcemap: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
  },
  test: {
    root,
    // Pure modules run in Node; files that need a DOM say so in a first-line comment.
    environment: 'node',
    include: ['**/*.test.{ts,tsx}'],
    // A worker per core: the default leaves one core to the runner, which on two cores halves
    // the speed of files that mostly wait for their DOM to be set up.
    maxWorkers: availableParallelism(),
    // Each file still gets its own module graph and DOM, in a fresh VM context of a kept worker
    // process rather than a new process: starting jsdom anew for each file took three quarters
    // of the run (43 s against 12 s for the same 1,335 tests).
    pool: 'vmForks',
  },
});
