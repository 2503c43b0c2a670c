// The trivial page: two fetches, then an h1, drawn by hand.
const first = await fetch('/status', { method: 'POST' }).then((r) => r.json());
const second = await fetch('/select', { method: 'POST' }).then((r) => r.json());
const h1 = document.createElement('h1');
h1.textContent = first.ok.mode + ' ' + second.ok.length;
document.getElementById('root').append(h1);
