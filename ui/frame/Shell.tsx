import { lazy, Suspense } from 'react';
import { Link, Outlet, ScrollRestoration, useLocation } from 'react-router';
import { showsSettingsBackLink } from './routes';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';
import { TopBar } from './TopBar';
import { isInsideShell } from './transport';

// Updates are offered only inside the desktop window; the banner's code is not needed to draw
// the first screen, so it comes on its own.
const UpdateBanner = lazy(async () => ({ default: (await import('./updates/UpdateBanner')).UpdateBanner }));

/** Top bar, update banner, settings back link, then the current screen. */
export function Shell() {
  const { pathname } = useLocation();
  return (
    <div className="shell">
      <ScrollRestoration />
      <TopBar />
      {isInsideShell() && (
        <Suspense fallback={null}>
          <UpdateBanner />
        </Suspense>
      )}
      <main className="screen">
        {showsSettingsBackLink(pathname) && (
          <Link to="/settings" className="back-link">
            ‹ Settings
          </Link>
        )}
        <ScreenErrorBoundary key={pathname}>
          <Suspense fallback={<div className="screen-loading" aria-busy="true" />}>
            <Outlet />
          </Suspense>
        </ScreenErrorBoundary>
      </main>
    </div>
  );
}

export function NotFound() {
  return <p className="not-found">Not Found</p>;
}
