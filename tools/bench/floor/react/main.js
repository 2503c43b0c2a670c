// The same page drawn by React DOM, built by Vite as the app is: what the page's library costs
// before any of Varnel's own code runs.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';

const first = await fetch('/status', { method: 'POST' }).then((r) => r.json());
const second = await fetch('/select', { method: 'POST' }).then((r) => r.json());
createRoot(document.getElementById('root')).render(
  createElement('h1', null, first.ok.mode + ' ' + second.ok.length),
);
