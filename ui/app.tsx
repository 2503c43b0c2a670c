// Everything the page draws: React, the router, the boot gate and the shell. It arrives as its own
// file so that the small entry can ask for the storage status while this one still loads.
import { lazy, StrictMode, Suspense } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
import { BootGate } from './frame/BootGate';
import { pathDialogStore } from './frame/dialogs/fileDialogs';
import type { FirstStatus } from './frame/firstStatus';
import { makeRouter } from './router';

// The path dialog is only asked for in a browser, on the data screen: its code comes then.
const PathDialogHost = lazy(async () => ({
  default: (await import('./frame/dialogs/PathDialog')).PathDialogHost,
}));

function PathDialogs() {
  const asked = pathDialogStore((s) => s.request !== null);
  return asked ? (
    <Suspense fallback={null}>
      <PathDialogHost />
    </Suspense>
  ) : null;
}

export function startApp(firstStatus: FirstStatus): void {
  // The router starts on the current screen's code as soon as it is made.
  const router = makeRouter();
  const container = document.getElementById('root');
  if (!container) return;
  createRoot(container).render(
    <StrictMode>
      <BootGate firstStatus={firstStatus}>
        <RouterProvider router={router} />
      </BootGate>
      <PathDialogs />
    </StrictMode>,
  );
}
