import { defineConfig } from '@playwright/test';
import base from '../playwright.config';

// Developer tools that drive the page (screenshots, first-screen timing); not part of the tests.
//   VARNEL_WEB=build/varnel-web npx playwright test --config e2e/tools/tools.config.ts
export default defineConfig({
  ...base,
  testDir: '.',
  testMatch: '*.tool.ts',
  workers: 1,
  outputDir: '../../test-results/tools',
});
