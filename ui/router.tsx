// The route table. Each screen's code loads on its first visit, so the first drawing after
// unlock needs only the shell.
import { lazy, type ComponentType } from 'react';
import { createBrowserRouter, Navigate, type RouteObject } from 'react-router';
import { NotFound, Shell } from './frame/Shell';

function screen<K extends string>(load: () => Promise<Record<K, ComponentType>>, name: K) {
  const Screen: ComponentType = lazy(() => load().then((m) => ({ default: m[name] as ComponentType })));
  return <Screen />;
}

export const routes: RouteObject[] = [
  {
    path: '/',
    element: <Shell />,
    children: [
      { index: true, element: <Navigate to="/overview" replace /> },
      {
        path: 'overview',
        element: screen(() => import('./screens/overview/OverviewScreen'), 'OverviewScreen'),
      },
      {
        path: 'transactions',
        element: screen(() => import('./screens/transactions/TransactionsScreen'), 'TransactionsScreen'),
      },
      { path: 'loans', element: screen(() => import('./screens/loans/LoansScreen'), 'LoansScreen') },
      {
        path: 'loans/:id',
        element: screen(() => import('./screens/loans/LoanDetailScreen'), 'LoanDetailScreen'),
      },
      {
        path: 'investments',
        element: screen(() => import('./screens/investments/InvestmentsScreen'), 'InvestmentsScreen'),
      },
      {
        path: 'investments/:id',
        element: screen(
          () => import('./screens/investments/InvestmentDetailScreen'),
          'InvestmentDetailScreen',
        ),
      },
      { path: 'lending', element: screen(() => import('./screens/lending/LendingScreen'), 'LendingScreen') },
      {
        path: 'lending/:id',
        element: screen(() => import('./screens/lending/LendingDetailScreen'), 'LendingDetailScreen'),
      },
      { path: 'topay', element: screen(() => import('./screens/topay/ToPayScreen'), 'ToPayScreen') },
      {
        path: 'recurring',
        element: screen(() => import('./screens/recurring/RecurringScreen'), 'RecurringScreen'),
      },
      { path: 'settings', element: screen(() => import('./frame/SettingsHub'), 'SettingsHub') },
      { path: 'settings/books', element: screen(() => import('./screens/books/BooksScreen'), 'BooksScreen') },
      {
        path: 'settings/accounts',
        element: screen(() => import('./screens/accounts/AccountsScreen'), 'AccountsScreen'),
      },
      {
        path: 'settings/categories',
        element: screen(() => import('./screens/categories/CategoriesScreen'), 'CategoriesScreen'),
      },
      { path: 'settings/data', element: screen(() => import('./screens/data/DataScreen'), 'DataScreen') },
      { path: 'dev/tokens', element: screen(() => import('./dev/Showroom'), 'Showroom') },
      { path: '*', element: <NotFound /> },
    ],
  },
];

export function makeRouter() {
  return createBrowserRouter(routes);
}
