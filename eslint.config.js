import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import importPlugin from 'eslint-plugin-import';
import { readdirSync } from 'node:fs';

// Every folder under ui/screens is one screen; a new folder is held by the rule at once.
const SCREENS = readdirSync(new URL('./ui/screens', import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

export default tseslint.config(
  { ignores: ['ui/dist/**', 'build*/**', 'node_modules/**', 'test-results/**', 'playwright-report/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['ui/**/*.{ts,tsx}', 'e2e/**/*.ts'],
    plugins: { import: importPlugin },
    // Without the TypeScript extensions no import resolves, and the rule below would pass everything.
    settings: { 'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } } },
    rules: {
      // Screens do not import each other; the frame does not import screens.
      'import/no-restricted-paths': [
        'error',
        {
          zones: [
            { target: './ui/frame', from: './ui/screens' },
            // The developer showroom may use the frame; nothing in the application uses it.
            { target: './ui/frame', from: './ui/dev' },
            { target: './ui/screens', from: './ui/dev' },
            { target: './ui/dev', from: './ui/screens' },
            ...SCREENS.map((screen) => ({
              target: `./ui/screens/${screen}`,
              from: './ui/screens',
              except: [`./${screen}`],
            })),
          ],
        },
      ],
    },
  },
  {
    // A screen does not pass the frame's reads on as its own: each table and shared read has one
    // home, and screens import it from there.
    files: ['ui/screens/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-syntax': [
        'error',
        {
          selector:
            'ExportNamedDeclaration[source.value=/frame\\//], ExportAllDeclaration[source.value=/frame\\//]',
          message: 'Import this from the frame where it is used; screens do not re-export the frame.',
        },
      ],
    },
  },
  {
    // Test helpers serve tests only; the application never ships them.
    files: ['ui/**/*.{ts,tsx}'],
    ignores: ['ui/**/*.test.{ts,tsx}', 'ui/frame/testing/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        { patterns: [{ group: ['**/testing/*'], message: 'Test helpers are for *.test files.' }] },
      ],
    },
  },
);
