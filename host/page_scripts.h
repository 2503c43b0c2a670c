#pragma once
// Page scripts both desktop windows put into the page before its own scripts run.

namespace varnel {

// Link opening: an unhandled primary click (no Meta or Alt) on a link with an address that
// would open a new window (target _blank, or Ctrl / Shift held) leaves the program when the
// address is a web, mail or phone address.
inline constexpr const char* kLinkScript = R"JS((() => {
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.target instanceof Element ? event.target.closest('a') : null;
    if (!anchor) return;
    const raw = typeof anchor.href === 'string' ? anchor.href : anchor.href && anchor.href.baseVal;
    if (!raw) return;
    const target = anchor.getAttribute('target');
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(raw, document.baseURI); } catch { return; }
    if (!external.has(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.varnel
      .postMessage({ kind: 'shell', name: 'open_url', args: { url: url.href } })
      .catch(() => {});
  });
})();)JS";

// The Windows window's message bridge: the page finds window.webkit.messageHandlers.varnel as in
// the Linux window, and each call becomes a numbered web message whose answer, matched by its
// number, settles the call's Promise.
inline constexpr const char* kWebView2BridgeScript = R"JS((() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const waiting = new Map();
  let last = 0;
  webview.addEventListener('message', (event) => {
    const answer = event.data;
    if (!answer || typeof answer.id !== 'number' || !waiting.has(answer.id)) return;
    const call = waiting.get(answer.id);
    waiting.delete(answer.id);
    if (typeof answer.error === 'string') call.reject(new Error(answer.error));
    else call.resolve(answer.ok === undefined ? null : answer.ok);
  });
  const varnel = Object.freeze({
    postMessage(message) {
      return new Promise((resolve, reject) => {
        const id = ++last;
        waiting.set(id, { resolve, reject });
        webview.postMessage({ id, kind: message.kind, name: message.name, args: message.args });
      });
    },
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ varnel }) }),
  });
})();)JS";

}  // namespace varnel
