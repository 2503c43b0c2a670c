import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import importPlugin from 'eslint-plugin-import';

export default tseslint.config(
  { ignores: ['ui/dist/**', 'build*/**', 'node_modules/**', 'test-results/**', 'playwright-report/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['ui/**/*.{ts,tsx}', 'e2e/**/*.ts'],
    plugins: { import: importPlugin },
    rules: {
      // Screens do not import each other; the frame does not import screens.
      'import/no-restricted-paths': [
        'error',
        {
          zones: [
            { target: './ui/frame', from: './ui/screens' },
            ...[
              'books',
              'accounts',
              'categories',
              'transactions',
              'overview',
              'loans',
              'investments',
              'recurring',
              'lending',
              'topay',
              'data',
            ].map((screen) => ({
              target: `./ui/screens/${screen}`,
              from: './ui/screens',
              except: [`./${screen}`],
            })),
          ],
        },
      ],
    },
  },
);
