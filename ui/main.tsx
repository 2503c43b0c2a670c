// The page's entry, kept small: it asks for the storage status at once, while the browser still
// fetches and compiles the code that draws (app.tsx, hinted in index.html), so the status round
// trip no longer waits behind it.
import { applyDisplaySize, readDisplaySize } from './frame/displaySize';
import { askFirstStatus } from './frame/firstStatus';
import { captureToken, isInsideShell } from './frame/transport';
import './frame/tokens.css';
import './frame/frame.css';

// Before anything is drawn: the display size, and (in a browser) the token out of the address.
applyDisplaySize(readDisplaySize());
if (!isInsideShell()) captureToken();

const firstStatus = askFirstStatus();
void import('./app').then(({ startApp }) => startApp(firstStatus));
