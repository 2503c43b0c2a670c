// The route table. The overview, where a start lands, comes in the app's own file: the first
// drawing waits for one script, not for a dozen small ones each asked in turn. Every other
// screen's code loads on its first visit. The router loads a screen's code before it shows the
// screen (the screen you are on stays until then), never behind a Suspense fallback: React holds
// back content that replaces a fallback for a fixed interval, which would be added to every first
// visit. The router starts on the current screen's code as soon as it is made, so that code
// travels while the storage is checked.
import { type ComponentType } from 'react';
import { createBrowserRouter, replace, type RouteObject } from 'react-router';
import { NotFound, Shell } from './frame/Shell';
import { OverviewScreen } from './screens/overview/OverviewScreen';

/**
 * A route whose screen is the export `name` of the module `load` brings. Code that fails to load
 * makes a screen that fails to draw: the shell's boundary shows it in a card, as for any screen
 * (a route left with a failed load would draw nothing at all).
 */
export function screen<K extends string>(
  load: () => Promise<Record<K, ComponentType>>,
  name: K,
): Pick<RouteObject, 'lazy'> {
  return {
    lazy: async () => {
      try {
        return { Component: (await load())[name] };
      } catch (error) {
        return {
          Component: () => {
            throw error;
          },
        };
      }
    },
  };
}

export const routes: RouteObject[] = [
  {
    path: '/',
    element: <Shell />,
    // While the current screen's code is still on its way at start (the storage check usually
    // takes longer, and the boot gate's splash is up meanwhile).
    hydrateFallbackElement: <div className="splash" aria-busy="true" aria-label="Loading" />,
    children: [
      // Answered before anything is drawn, so the overview's code starts loading at once.
      { index: true, loader: () => replace('/overview') },
      {
        path: 'overview',
        Component: OverviewScreen,
      },
      {
        path: 'transactions',
        ...screen(() => import('./screens/transactions/TransactionsScreen'), 'TransactionsScreen'),
      },
      { path: 'loans', ...screen(() => import('./screens/loans/LoansScreen'), 'LoansScreen') },
      {
        path: 'loans/:id',
        ...screen(() => import('./screens/loans/LoanDetailScreen'), 'LoanDetailScreen'),
      },
      {
        path: 'investments',
        ...screen(() => import('./screens/investments/InvestmentsScreen'), 'InvestmentsScreen'),
      },
      {
        path: 'investments/:id',
        ...screen(() => import('./screens/investments/InvestmentDetailScreen'), 'InvestmentDetailScreen'),
      },
      { path: 'lending', ...screen(() => import('./screens/lending/LendingScreen'), 'LendingScreen') },
      {
        path: 'lending/:id',
        ...screen(() => import('./screens/lending/LendingDetailScreen'), 'LendingDetailScreen'),
      },
      { path: 'topay', ...screen(() => import('./screens/topay/ToPayScreen'), 'ToPayScreen') },
      { path: 'reports', ...screen(() => import('./screens/reports/ReportsScreen'), 'ReportsScreen') },
      { path: 'budgets', ...screen(() => import('./screens/budgets/BudgetsScreen'), 'BudgetsScreen') },
      {
        path: 'recurring',
        ...screen(() => import('./screens/recurring/RecurringScreen'), 'RecurringScreen'),
      },
      { path: 'settings', ...screen(() => import('./screens/settings/SettingsHub'), 'SettingsHub') },
      { path: 'settings/books', ...screen(() => import('./screens/books/BooksScreen'), 'BooksScreen') },
      {
        path: 'settings/accounts',
        ...screen(() => import('./screens/accounts/AccountsScreen'), 'AccountsScreen'),
      },
      {
        path: 'settings/categories',
        ...screen(() => import('./screens/categories/CategoriesScreen'), 'CategoriesScreen'),
      },
      { path: 'settings/data', ...screen(() => import('./screens/data/DataScreen'), 'DataScreen') },
      { path: 'dev/tokens', ...screen(() => import('./dev/Showroom'), 'Showroom') },
      { path: '*', element: <NotFound /> },
    ],
  },
];

export function makeRouter() {
  return createBrowserRouter(routes);
}
