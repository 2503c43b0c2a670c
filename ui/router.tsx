// The route table. Each screen's code loads on its first visit, so the first drawing after
// unlock needs only the shell.
import { lazy, type ComponentType } from 'react';
import { createBrowserRouter, matchRoutes, Navigate, type RouteObject } from 'react-router';
import { NotFound, Shell } from './frame/Shell';

type Loader = () => Promise<unknown>;

function screen<K extends string>(load: () => Promise<Record<K, ComponentType>>, name: K) {
  const Screen: ComponentType = lazy(() => load().then((m) => ({ default: m[name] as ComponentType })));
  return { element: <Screen />, handle: { preload: load as Loader } };
}

export const routes: RouteObject[] = [
  {
    path: '/',
    element: <Shell />,
    children: [
      {
        index: true,
        element: <Navigate to="/overview" replace />,
        handle: { preload: (() => import('./screens/overview/OverviewScreen')) as Loader },
      },
      {
        path: 'overview',
        ...screen(() => import('./screens/overview/OverviewScreen'), 'OverviewScreen'),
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
      {
        path: 'recurring',
        ...screen(() => import('./screens/recurring/RecurringScreen'), 'RecurringScreen'),
      },
      { path: 'settings', ...screen(() => import('./frame/SettingsHub'), 'SettingsHub') },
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

/** Starts loading the code of the screen at `pathname`, so it arrives while the storage is checked. */
export function preloadScreen(pathname: string): void {
  for (const match of matchRoutes(routes, pathname) ?? []) {
    const preload = (match.route.handle as { preload?: Loader } | undefined)?.preload;
    preload?.().catch(() => undefined);
  }
}

export function makeRouter() {
  return createBrowserRouter(routes);
}
