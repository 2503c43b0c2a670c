import { defineConfig } from '@playwright/test';
import base from './playwright.config';

// Measured runs (not part of `npm run e2e`): npx playwright test --config e2e/perf.config.ts
export default defineConfig({ ...base, testMatch: '**/*.perf.ts', timeout: 300_000, workers: 1 });
