import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { RouterProvider } from 'react-router';
import { BootGate } from './frame/BootGate';
import { PathDialogHost } from './frame/dialogs/PathDialog';
import { applyDisplaySize, readDisplaySize } from './frame/displaySize';
import { captureToken, isInsideShell } from './frame/transport';
import { makeRouter } from './router';
import { readDbStatus } from './frame/storageStatus';
import './frame/tokens.css';
import './frame/frame.css';

// Before anything is drawn: the display size, and (in a browser) the token out of the address.
applyDisplaySize(readDisplaySize());
if (!isInsideShell()) captureToken();

// The status read and the current screen's code (the router starts on it) travel while React
// starts.
const firstCheck = readDbStatus();
firstCheck.catch(() => undefined); // handled by the boot gate
const router = makeRouter();
const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <BootGate firstCheck={firstCheck}>
        <RouterProvider router={router} />
      </BootGate>
      <PathDialogHost />
    </StrictMode>,
  );
}
