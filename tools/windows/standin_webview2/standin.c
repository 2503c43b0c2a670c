/* A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for the tests only: no
 * runtime exists on the build machines, so the window's whole path under wine runs against this.
 *
 * It answers the calls the window makes, delivers completions and events from the calling
 * thread's message loop (as the runtime does, never inside the call), records every call as one
 * JSON line into the file named by VARNEL_STANDIN_LOG, and after Navigate plays a fixed scenario:
 * page requests, web messages from the right and from foreign sources, foreign navigations, a new
 * window, a permission request; then it closes the window. Methods it does not implement answer
 * E_NOTIMPL and are recorded with their interface and vtable slot.
 *
 * Written in C against WebView2.h's C interface: one object per interface family, each vtable
 * first filled with recording stubs, then the implemented slots set. */
#define COBJMACROS
#define CINTERFACE
#include <objbase.h>
#include <shlobj.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "WebView2.h"

// Ends with a slash and serves both as the document's address and as the source of the page's
// messages. step_page and step_messages spell the same host out again in longer addresses, so a
// change here must be made there too.
#define APP_ORIGIN L"https://app.varnel.example/"
#define RUNTIME_VERSION L"130.0.2903.40"
/* How long the scenario waits for the program's answers before it closes the window anyway. */
#define DEFAULT_WAIT_MS 15000
/* After the answers came: room for an answer that must not come (a foreign message's). */
#define GRACE_MS 400

/* ---------------------------------------------------------------------------------------- */
/* The log: one JSON object a line, appended and flushed as it happens. */

typedef struct {
  // A growing byte string on the heap. n leaves out the closing zero byte, cap includes it, and p
  // stays NULL until the first b_put. Whoever holds the Buf frees p; for log records rec_end does
  // that.
  char *p;
  size_t n, cap;
} Buf;

// Keeps room for a closing zero and grows by doubling from 256: with 250 bytes held, adding 10
// needs 261, so the capacity becomes 512. It aborts when memory runs out, so no caller checks for
// failure.
static void b_put(Buf *b, const char *s, size_t n) {
  if (b->n + n + 1 > b->cap) {
    size_t cap = b->cap ? b->cap : 256;
    while (b->n + n + 1 > cap) cap *= 2;
    char *p = realloc(b->p, cap);
    if (!p) abort();
    b->p = p;
    b->cap = cap;
  }
  memcpy(b->p + b->n, s, n);
  b->n += n;
  b->p[b->n] = 0;
}

static void b_str(Buf *b, const char *s) { b_put(b, s, strlen(s)); }

// Output longer than 511 bytes is cut, which would break the JSON. It is therefore used for
// numbers, flags and short fixed names, while text of unknown length goes through b_json8 or
// b_jsonw.
static void b_printf(Buf *b, const char *fmt, ...) {
  char tmp[512];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(tmp, sizeof tmp, fmt, ap);
  va_end(ap);
  if (n > 0) b_put(b, tmp, (size_t)n < sizeof tmp ? (size_t)n : sizeof tmp - 1);
}

static void b_json8(Buf *b, const char *s, size_t n) {
  b_put(b, "\"", 1);
  for (size_t i = 0; i < n; i++) {
    unsigned char c = (unsigned char)s[i];
    if (c == '"' || c == '\\') {
      char e[2] = {'\\', (char)c};
      b_put(b, e, 2);
    } else if (c < 0x20) {
      b_printf(b, "\\u%04x", c);
    } else {
      b_put(b, (const char *)&c, 1);
    }
  }
  b_put(b, "\"", 1);
}

/* UTF-16 to UTF-8; the caller frees. */
static char *utf8(LPCWSTR w, int *len) {
  // With length -1 the count includes the closing zero: "ab" gives 3, and *len becomes 2. When the
  // conversion fails the count is 0 and the result is an empty string of length 0.
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, NULL, 0, NULL, NULL);
  char *s = malloc(n > 0 ? n : 1);
  if (!s) abort();
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, NULL, NULL);
  else
    s[0] = 0, n = 1;
  if (len) *len = n - 1;
  return s;
}

// A null pointer is written as a bare null, so the log can tell it from an empty string.
static void b_jsonw(Buf *b, LPCWSTR w) {
  if (!w) {
    b_str(b, "null");
    return;
  }
  int n;
  char *s = utf8(w, &n);
  b_json8(b, s, (size_t)n);
  free(s);
}

// Packs three bytes into 24 bits and writes four characters of six bits each. A lone byte 0x4D
// makes 0x4D0000, whose groups are 19 and 16, so the output is TQ== with padding for the two
// absent bytes. With n = 0 nothing is read and d may be NULL.
static void b_base64(Buf *b, const unsigned char *d, size_t n) {
  static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  b_put(b, "\"", 1);
  for (size_t i = 0; i < n; i += 3) {
    unsigned v = d[i] << 16 | (i + 1 < n ? d[i + 1] << 8 : 0) | (i + 2 < n ? d[i + 2] : 0);
    char o[4] = {abc[v >> 18 & 63], abc[v >> 12 & 63], i + 1 < n ? abc[v >> 6 & 63] : '=',
                 i + 2 < n ? abc[v & 63] : '='};
    b_put(b, o, 4);
  }
  b_put(b, "\"", 1);
}

// While this is invalid, records are still built and then dropped, so the callers need not know
// whether logging is on.
static HANDLE g_log = INVALID_HANDLE_VALUE;
static CRITICAL_SECTION g_log_lock;

static void log_open(void) {
  WCHAR path[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"VARNEL_STANDIN_LOG", path, MAX_PATH * 2);
  // A second call keeps the handle of the first. A length of 0 means the variable is not set, and
  // one at or above the buffer size means the path did not fit; both leave logging off.
  if (g_log != INVALID_HANDLE_VALUE || n == 0 || n >= MAX_PATH * 2) return;
  // With append access alone, each write lands at the end of the file, so earlier records are
  // kept. The sharing flags let another program open the log while it is still being written.
  g_log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, NULL);
}

/* Starts a record: {"call":"NAME" — the caller adds fields (",\"x\":...") and ends it with rec_end. */
static Buf rec(const char *name) {
  Buf b = {0};
  b_str(&b, "{\"call\":");
  b_json8(&b, name, strlen(name));
  return b;
}

// Closes the record and frees its buffer, so b must not be used afterwards. The line goes out in
// one write under the lock, which keeps records from different threads apart.
static void rec_end(Buf *b) {
  b_str(b, "}\n");
  EnterCriticalSection(&g_log_lock);
  if (g_log != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(g_log, b->p, (DWORD)b->n, &written, NULL);
  }
  LeaveCriticalSection(&g_log_lock);
  free(b->p);
}

static void rec_simple(const char *name) {
  Buf b = rec(name);
  rec_end(&b);
}

static const char *json_bool(BOOL v) { return v ? "true" : "false"; }

// Strings handed to the program come from the COM allocator, because a COM caller frees them with
// CoTaskMemFree. The argument must not be NULL; getters whose field may be NULL put in a default
// first.
static LPWSTR co_string(LPCWSTR s) {
  size_t n = (wcslen(s) + 1) * sizeof(WCHAR);
  LPWSTR out = CoTaskMemAlloc(n);
  if (out) memcpy(out, s, n);
  return out;
}

static WCHAR *wdup(LPCWSTR s) { return s ? _wcsdup(s) : NULL; }

/* ---------------------------------------------------------------------------------------- */
/* Objects: every one starts with its vtable pointer and this header. */

typedef struct Obj Obj;
// The vtable pointer must stay the first field, since a COM caller finds the vtable through the
// object's address. Every object type below begins with an Obj in turn, which is what makes the
// casts between them valid.
struct Obj {
  const void *lpVtbl;
  LONG refs;
  const char *kind;
  const IID *const *iids; /* answered by QueryInterface besides IUnknown; null-terminated */
  // Releases what the object owns but not the object itself; obj_release frees that. NULL when
  // there is nothing to release.
  void (*destroy)(Obj *);
};

// Raised in obj_new and lowered in obj_release. The unload record and the exported counter report
// it, so a reference the program kept shows up as a number above zero.
static LONG g_live; /* objects not yet destroyed */
// Set by the exported creation function on its first call; 0 until then. All later thread checks
// compare with it.
static DWORD g_thread;

// The caller gets the first reference. calloc leaves all further fields zero, and the code relies
// on it: pointers start as NULL and flags as false.
static void *obj_new(size_t size, const void *vtbl, const char *kind, const IID *const *iids, void (*destroy)(Obj *)) {
  Obj *o = calloc(1, size);
  if (!o) abort();
  o->lpVtbl = vtbl;
  o->refs = 1;
  o->kind = kind;
  o->iids = iids;
  o->destroy = destroy;
  InterlockedIncrement(&g_live);
  return o;
}

// Hands out the same pointer for every interface in the object's list. That works because each
// object has one vtable and a later interface version only adds slots at its end. A refusal is
// logged with the interface's id, which shows what the program asked for.
static HRESULT STDMETHODCALLTYPE obj_qi(void *This, REFIID riid, void **out) {
  Obj *o = This;
  if (!out) return E_POINTER;
  *out = NULL;
  bool found = IsEqualIID(riid, &IID_IUnknown);
  for (const IID *const *i = o->iids; !found && i && *i; i++) found = IsEqualIID(riid, *i);
  if (!found) {
    WCHAR text[64] = L"";
    StringFromGUID2(riid, text, 64);
    Buf b = rec("QueryInterface");
    b_printf(&b, ",\"object\":\"%s\",\"iid\":", o->kind);
    b_jsonw(&b, text);
    b_str(&b, ",\"answer\":\"E_NOINTERFACE\"");
    rec_end(&b);
    return E_NOINTERFACE;
  }
  InterlockedIncrement(&o->refs);
  *out = o;
  return S_OK;
}

static ULONG STDMETHODCALLTYPE obj_addref(void *This) { return (ULONG)InterlockedIncrement(&((Obj *)This)->refs); }

// destroy runs before free because it still reads the object's fields, and it may release further
// objects in turn. The live count drops last. A count below zero is logged and answered with 0.
static ULONG STDMETHODCALLTYPE obj_release(void *This) {
  Obj *o = This;
  LONG n = InterlockedDecrement(&o->refs);
  if (n == 0) {
    if (o->destroy) o->destroy(o);
    free(o);
    InterlockedDecrement(&g_live);
  } else if (n < 0) {
    Buf b = rec("overreleased");
    b_printf(&b, ",\"object\":\"%s\"", o->kind);
    rec_end(&b);
  }
  return (ULONG)(n < 0 ? 0 : n);
}

// Accepts NULL and clears the pointer, so releasing the same field twice does nothing the second
// time. The argument is evaluated more than once and must have no side effects.
#define RELEASE(p)                  \
  do {                              \
    if (p) obj_release((Obj *)(p)); \
    (p) = NULL;                     \
  } while (0)

/* The slots nobody implements: each records its interface and slot number. Calls pass more
 * arguments than these take, which is harmless in the x64 convention (the caller cleans up). */
static HRESULT not_implemented(void *This, int slot) {
  Buf b = rec("not_implemented");
  b_printf(&b, ",\"object\":\"%s\",\"slot\":%d", This ? ((Obj *)This)->kind : "?", slot);
  rec_end(&b);
  return E_NOTIMPL;
}
// clang-format off
#define STUB(n) \
  static HRESULT STDMETHODCALLTYPE stub_##n(void *This) { return not_implemented(This, n); }
// Pastes one digit after n: STUB10(1) makes stub_10 to stub_19 and STUB10(14) makes stub_140 to
// stub_149. The pasted number is also the slot number the stub reports.
#define STUB10(n) \
  STUB(n##0) STUB(n##1) STUB(n##2) STUB(n##3) STUB(n##4) STUB(n##5) STUB(n##6) STUB(n##7) STUB(n##8) STUB(n##9)
#define STUBS10(n) \
  stub_##n##0, stub_##n##1, stub_##n##2, stub_##n##3, stub_##n##4, stub_##n##5, stub_##n##6, stub_##n##7, \
  stub_##n##8, stub_##n##9
// The first ten are written out because STUB10(0) would paste 00 to 09, and 08 and 09 are not
// valid C numbers.
STUB(0) STUB(1) STUB(2) STUB(3) STUB(4) STUB(5) STUB(6) STUB(7) STUB(8) STUB(9)
STUB10(1) STUB10(2) STUB10(3) STUB10(4) STUB10(5) STUB10(6) STUB10(7) STUB10(8) STUB10(9) STUB10(10)
STUB10(11) STUB10(12) STUB10(13) STUB10(14)
typedef HRESULT(STDMETHODCALLTYPE *Stub)(void *);
// Entry i must be stub_i, since the stub logs the number in its own name. There are 150 entries,
// which bounds the size of any vtable fill_vtbl can take.
static const Stub g_stubs[] = {
  stub_0, stub_1, stub_2, stub_3, stub_4, stub_5, stub_6, stub_7, stub_8, stub_9,
  STUBS10(1), STUBS10(2), STUBS10(3), STUBS10(4), STUBS10(5), STUBS10(6), STUBS10(7), STUBS10(8),
  STUBS10(9), STUBS10(10), STUBS10(11), STUBS10(12), STUBS10(13), STUBS10(14)};
// clang-format on

typedef void (*Slot)(void);
// The handlers take void * where the interface declares its own type, hence the cast through a
// plain function pointer. It also silences the compiler about arguments and return type: only the
// slot's name is checked, so a handler's signature must be matched to WebView2.h by hand.
#define SET(vt, slot, fn) ((vt).slot = (__typeof__((vt).slot))(void (*)(void))(fn))

// Treats the vtable as an array of function pointers. It overwrites every slot, so it has to run
// before any SET on the same table. The first three slots then get the shared IUnknown functions;
// a table with more slots than stubs aborts at load.
static void fill_vtbl(void *vtbl, size_t size) {
  Slot *slots = vtbl;
  size_t n = size / sizeof(Slot);
  if (n > sizeof g_stubs / sizeof g_stubs[0]) abort();
  for (size_t i = 0; i < n; i++) slots[i] = (Slot)g_stubs[i];
  slots[0] = (Slot)obj_qi;
  slots[1] = (Slot)obj_addref;
  slots[2] = (Slot)obj_release;
}
#define FILL(vt) fill_vtbl(&(vt), sizeof(vt))

/* Calls must come on the thread that created the environment, as with the runtime. */
static bool wrong_thread(const char *call) {
  // Returns true after logging the method's name, so a call from a foreign thread shows in the log
  // as well as in the caller's error code.
  if (GetCurrentThreadId() == g_thread) return false;
  Buf b = rec("wrong_thread");
  b_str(&b, ",\"method\":");
  b_json8(&b, call, strlen(call));
  rec_end(&b);
  return true;
}
// Returns from the enclosing function, so it fits only functions that return an HRESULT. It stands
// before any change of state, which keeps the unlocked globals below to one thread.
#define ON_THREAD(name) \
  if (wrong_thread(name)) return RPC_E_WRONG_THREAD

/* ---------------------------------------------------------------------------------------- */
/* Delivery from the message loop: a message-only window of our own. */

#define WM_STANDIN_TASK (WM_APP + 0x5A1)
#define TIMER_SCENARIO 1

// One call to make later. msg_proc frees the Task after running it; freeing arg, or what it holds,
// is up to run.
typedef struct {
  void (*run)(void *);
  void *arg;
} Task;

static HINSTANCE g_module;
static HWND g_msgwnd;

// Completions go through the message queue so that they arrive after the call that asked for them
// has returned. Posted messages keep their order, and the scenario's steps rely on that. The
// message window must exist, so the exported function makes it before its first post.
static void post_task(void (*run)(void *), void *arg) {
  Task *t = malloc(sizeof *t);
  if (!t) abort();
  t->run = run;
  t->arg = arg;
  if (!PostMessageW(g_msgwnd, WM_STANDIN_TASK, 0, (LPARAM)t)) {
    Buf b = rec("post_failed");
    b_printf(&b, ",\"error\":%lu", GetLastError());
    rec_end(&b);
    free(t);
  }
}

static void scenario_tick(void);

// Runs on the thread that created the window, whenever the program pumps its messages. A program
// that stops pumping gets no completions or events.
static LRESULT CALLBACK msg_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_STANDIN_TASK) {
    Task *t = (Task *)lp;
    t->run(t->arg);
    free(t);
    return 0;
  }
  if (msg == WM_TIMER && wp == TIMER_SCENARIO) {
    scenario_tick();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Must run on the environment's thread, because Windows delivers a window's messages to the thread
// that created it. Later calls keep the first window.
static bool make_message_window(void) {
  if (g_msgwnd) return true;
  WNDCLASSW wc = {0};
  wc.lpfnWndProc = msg_proc;
  wc.hInstance = g_module;
  wc.lpszClassName = L"VarnelStandinWebView2";
  RegisterClassW(&wc);
  g_msgwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, g_module, NULL);
  return g_msgwnd != NULL;
}

/* ---------------------------------------------------------------------------------------- */
/* Event registrations: one list for every add_/remove_ of every object. */

typedef struct {
  // WebView2's event handler interfaces share one shape: IUnknown, then Invoke with the sender and
  // the arguments. This layout lets fire() call any of them without knowing its type, so the order
  // of the four slots must not change.
  HRESULT(STDMETHODCALLTYPE *QueryInterface)(void *, REFIID, void **);
  ULONG(STDMETHODCALLTYPE *AddRef)(void *);
  ULONG(STDMETHODCALLTYPE *Release)(void *);
  HRESULT(STDMETHODCALLTYPE *Invoke)(void *, void *sender, void *args);
} EventHandlerVtbl;
typedef struct {
  const EventHandlerVtbl *lpVtbl;
} EventHandler;

// A NULL handler marks a free entry, and a set one holds a reference. event points at a string
// literal and is never freed.
typedef struct {
  const char *event;
  EventHandler *handler;
  INT64 token;
} Registration;

#define MAX_REGISTRATIONS 128
static Registration g_regs[MAX_REGISTRATIONS];
// Tokens start at 1 and are not used again, so a token whose handler is gone matches no later
// registration.
static INT64 g_next_token = 1;

// Logs the request before checking it, so a refused registration appears too. The handler gets one
// reference, held until remove_event or release_all_handlers. With all 128 entries taken the
// answer is E_OUTOFMEMORY.
static HRESULT add_event(const char *event, void *handler, EventRegistrationToken *token) {
  ON_THREAD(event);
  Buf b = rec("add_event");
  b_str(&b, ",\"event\":");
  b_json8(&b, event, strlen(event));
  b_printf(&b, ",\"handler\":%s", handler ? "true" : "false");
  rec_end(&b);
  if (!handler || !token) return E_POINTER;
  for (int i = 0; i < MAX_REGISTRATIONS; i++) {
    if (g_regs[i].handler) continue;
    g_regs[i].event = event;
    g_regs[i].handler = handler;
    g_regs[i].token = g_next_token++;
    g_regs[i].handler->lpVtbl->AddRef(handler);
    token->value = g_regs[i].token;
    return S_OK;
  }
  return E_OUTOFMEMORY;
}

// Token and event name must both match, so a token passed to the remove function of another event
// removes nothing. The answer is S_OK either way.
static HRESULT remove_event(const char *event, EventRegistrationToken token) {
  ON_THREAD(event);
  Buf b = rec("remove_event");
  b_str(&b, ",\"event\":");
  b_json8(&b, event, strlen(event));
  rec_end(&b);
  for (int i = 0; i < MAX_REGISTRATIONS; i++) {
    if (g_regs[i].handler && g_regs[i].token == token.value && !strcmp(g_regs[i].event, event)) {
      EventHandler *h = g_regs[i].handler;
      // The entry is cleared before the handler is released, because Release may run the program's
      // code, which could come back into this table.
      g_regs[i].handler = NULL;
      h->lpVtbl->Release(h);
    }
  }
  return S_OK;
}

// Clears each entry before its Release for the same reason as remove_event. Afterwards fire()
// finds no handler and deliver logs no_handler.
static void release_all_handlers(void) {
  for (int i = 0; i < MAX_REGISTRATIONS; i++) {
    EventHandler *h = g_regs[i].handler;
    g_regs[i].handler = NULL;
    if (h) h->lpVtbl->Release(h);
  }
}

/* Calls every handler of one event; returns how many there were. */
static int fire(const char *event, void *sender, void *args) {
  int called = 0;
  for (int i = 0; i < MAX_REGISTRATIONS; i++) {
    EventHandler *h = g_regs[i].handler;
    if (!h || strcmp(g_regs[i].event, event)) continue;
    // The extra reference keeps the handler alive while it runs, even when it removes itself
    // inside Invoke. The table is read afresh for each entry, so a handler removed by an earlier
    // one is not called. A failed handler is logged and the others still run.
    h->lpVtbl->AddRef(h);
    HRESULT hr = h->lpVtbl->Invoke(h, sender, args);
    h->lpVtbl->Release(h);
    called++;
    if (FAILED(hr)) {
      Buf b = rec("handler_failed");
      b_str(&b, ",\"event\":");
      b_json8(&b, event, strlen(event));
      b_printf(&b, ",\"hr\":\"0x%08lx\"", (unsigned long)hr);
      rec_end(&b);
    }
  }
  return called;
}

/* Per event name, one add_ and one remove_ function of the shape every interface uses. */
#define EVENT(NAME)                                                                                   \
  static HRESULT STDMETHODCALLTYPE add_##NAME(void *This, void *handler, EventRegistrationToken *t) { \
    (void)This;                                                                                       \
    return add_event(#NAME, handler, t);                                                              \
  }                                                                                                   \
  static HRESULT STDMETHODCALLTYPE remove_##NAME(void *This, EventRegistrationToken t) {              \
    (void)This;                                                                                       \
    return remove_event(#NAME, t);                                                                    \
  }
// Fills the add and the remove slot together as one expression.
#define SET_EVENT(vt, NAME) (SET(vt, add_##NAME, add_##NAME), SET(vt, remove_##NAME, remove_##NAME))

// These functions ignore the object they are called on: environment, controller and web view share
// the one table, told apart by event name. A name listed here is reached only once init_vtables
// puts it into a vtable with SET_EVENT.
EVENT(NewBrowserVersionAvailable)
EVENT(ZoomFactorChanged)
EVENT(MoveFocusRequested)
EVENT(GotFocus)
EVENT(LostFocus)
EVENT(AcceleratorKeyPressed)
EVENT(NavigationStarting)
EVENT(ContentLoading)
EVENT(SourceChanged)
EVENT(HistoryChanged)
EVENT(NavigationCompleted)
EVENT(FrameNavigationStarting)
EVENT(FrameNavigationCompleted)
EVENT(ScriptDialogOpening)
EVENT(PermissionRequested)
EVENT(ProcessFailed)
EVENT(WebMessageReceived)
EVENT(NewWindowRequested)
EVENT(DocumentTitleChanged)
EVENT(ContainsFullScreenElementChanged)
EVENT(WebResourceRequested)
EVENT(WindowCloseRequested)
EVENT(WebResourceResponseReceived)
EVENT(DOMContentLoaded)
EVENT(ContextMenuRequested)

/* ---------------------------------------------------------------------------------------- */
/* The objects' state. */

typedef struct Response {
  // Holds one reference on content and its own heap copies of reason and headers; response_destroy
  // gives them all back.
  Obj base;
  IStream *content;
  int status;
  WCHAR *reason;
  WCHAR *headers; /* "Name: value\r\n" lines */
} Response;

// A view on a response's headers. The text itself stays in the Response, so every view of it sees
// what another one appended; the reference keeps the response alive as long as the view.
typedef struct {
  Obj base;
  Response *response;
} ResponseHeaders;

typedef struct {
  Obj base;
  WCHAR *uri;
  WCHAR *method;
} Request;

/* The page's right-click menu as the runtime offers it, for the program to trim. */
typedef struct {
  Obj base;
  WCHAR *name;
  INT32 command_id;
} MenuItem;

// The first count entries of items each hold one reference; the entries behind them are not read.
#define MAX_MENU_ITEMS 16
typedef struct {
  Obj base;
  MenuItem *items[MAX_MENU_ITEMS];
  UINT32 count;
} Menu;

/* One struct for every kind of event arguments; each kind has its own vtable. */
typedef struct Args {
  Obj base;
  // Points at a string literal naming the event. args_finish compares it to decide which fields to
  // record.
  const char *event;
  // Only the fields that belong to the event are set and the rest stay zero. Which of them the
  // program can reach depends on the vtable given to args_new.
  WCHAR *uri;
  WCHAR *source;
  WCHAR *json;
  BOOL user_initiated;
  BOOL cancel;
  BOOL handled;
  COREWEBVIEW2_PERMISSION_STATE state;
  COREWEBVIEW2_PERMISSION_KIND permission;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  UINT64 navigation_id;
  Request *request;
  Response *response;
  Menu *menu;
  INT32 selected_command;
  // Raised by GetDeferral and lowered when the deferral is completed or destroyed. The decision is
  // recorded only at zero with invoked set; finished makes sure that happens once.
  int open_deferrals;
  bool invoked; /* the handlers have returned */
  bool finished;
} Args;

// Its reference on args keeps the arguments alive after deliver has let go of its own, so the
// program can set its answer later and then complete.
typedef struct {
  Obj base;
  Args *args;
  bool completed;
} Deferral;

// Index into both g_setting_names and g_settings, so the order of all three must agree. S_COUNT
// stays last, as it gives the arrays their size.
enum {
  S_SCRIPT,
  S_WEB_MESSAGE,
  S_SCRIPT_DIALOGS,
  S_STATUS_BAR,
  S_DEV_TOOLS,
  S_CONTEXT_MENUS,
  S_HOST_OBJECTS,
  S_ZOOM_CONTROL,
  S_ERROR_PAGE,
  S_ACCELERATOR_KEYS,
  S_PASSWORD_AUTOSAVE,
  S_GENERAL_AUTOFILL,
  S_COUNT
};
static const char *const g_setting_names[S_COUNT] = {"IsScriptEnabled",
                                                     "IsWebMessageEnabled",
                                                     "AreDefaultScriptDialogsEnabled",
                                                     "IsStatusBarEnabled",
                                                     "AreDevToolsEnabled",
                                                     "AreDefaultContextMenusEnabled",
                                                     "AreHostObjectsAllowed",
                                                     "IsZoomControlEnabled",
                                                     "IsBuiltInErrorPageEnabled",
                                                     "AreBrowserAcceleratorKeysEnabled",
                                                     "IsPasswordAutosaveEnabled",
                                                     "IsGeneralAutofillEnabled"};
/* The runtime's defaults: everything on but password saving. */
static BOOL g_settings[S_COUNT] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE, TRUE};

// Has no fields of its own: the values live in g_settings for the whole process, so a new Settings
// object shows what was set through an earlier one.
typedef struct {
  Obj base;
} Settings;

// settings is made on first request and then kept. source stays NULL until the program lets its
// navigation go ahead, and get_Source answers about:blank up to then. closed is set by the
// controller.
typedef struct {
  Obj base;
  Settings *settings;
  WCHAR *source;
  bool closed;
} WebView;

// Holds the reference that keeps the web view alive. parent is the program's window, which the
// scenario asks to close at its end.
typedef struct {
  Obj base;
  WebView *webview;
  HWND parent;
  RECT bounds;
  BOOL visible;
  bool closed;
} Controller;

typedef struct {
  Obj base;
} Environment;

// These hold no reference, so they do not keep an object alive. Each destroy function clears its
// pointer; without that, later events would go to freed memory.
static Environment *g_env; /* weak: cleared when destroyed */
static Controller *g_ctl;  /* weak */
static WebView *g_webview; /* weak */

/* ---------------------------------------------------------------------------------------- */
/* Web resource responses, their headers, requests. */

static ICoreWebView2WebResourceResponseVtbl g_response_vt;
// One vtable serves all objects of a kind, filled when the library loads. For responses and menu
// items its address also serves as a type check on objects the program passes back.
static ICoreWebView2HttpResponseHeadersVtbl g_response_headers_vt;
static ICoreWebView2WebResourceRequestVtbl g_request_vt;
static const IID *const g_response_iids[] = {&IID_ICoreWebView2WebResourceResponse, NULL};
static const IID *const g_response_headers_iids[] = {&IID_ICoreWebView2HttpResponseHeaders, NULL};
static const IID *const g_request_iids[] = {&IID_ICoreWebView2WebResourceRequest, NULL};

static void response_destroy(Obj *o) {
  Response *r = (Response *)o;
  if (r->content) IStream_Release(r->content);
  free(r->reason);
  free(r->headers);
}

// Hands out the stored stream itself with a reference added, not a copy. A caller that reads it
// moves the position from which args_finish later reads the body.
static HRESULT STDMETHODCALLTYPE response_get_content(void *This, IStream **out) {
  Response *r = This;
  if (!out) return E_POINTER;
  *out = r->content;
  if (r->content) IStream_AddRef(r->content);
  return S_OK;
}

// Takes the new reference before giving up the old one, so setting the stream that is already
// stored does not destroy it in between.
static HRESULT STDMETHODCALLTYPE response_put_content(void *This, IStream *content) {
  Response *r = This;
  if (content) IStream_AddRef(content);
  if (r->content) IStream_Release(r->content);
  r->content = content;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_get_status(void *This, int *out) {
  if (!out) return E_POINTER;
  *out = ((Response *)This)->status;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_put_status(void *This, int status) {
  ((Response *)This)->status = status;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_get_reason(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  Response *r = This;
  *out = co_string(r->reason ? r->reason : L"");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_put_reason(void *This, LPCWSTR reason) {
  Response *r = This;
  free(r->reason);
  r->reason = wdup(reason);
  return S_OK;
}

static void response_headers_destroy(Obj *o) { RELEASE(((ResponseHeaders *)o)->response); }

// Makes a new view for each call and passes its first reference to the caller. Its reference on
// the response is given back by response_headers_destroy.
static HRESULT STDMETHODCALLTYPE response_get_headers(void *This, ICoreWebView2HttpResponseHeaders **out) {
  if (!out) return E_POINTER;
  ResponseHeaders *h = obj_new(sizeof *h, &g_response_headers_vt, "HttpResponseHeaders", g_response_headers_iids,
                               response_headers_destroy);
  h->response = This;
  obj_addref(This);
  *out = (ICoreWebView2HttpResponseHeaders *)h;
  return S_OK;
}

/* The value of header `name` (any case) in "Name: value\r\n" lines, or NULL; the caller frees. */
static WCHAR *find_header(LPCWSTR lines, LPCWSTR name) {
  // For the line "Content-Type: text/css" and the name "content-type", 12 characters long, the
  // colon stands at position 12, the space is skipped and "text/css" is returned. Requiring the
  // colon there keeps "Content" from matching that line. The first matching line wins.
  size_t name_len = wcslen(name);
  for (LPCWSTR line = lines; line && *line;) {
    LPCWSTR end = wcsstr(line, L"\r\n");
    size_t len = end ? (size_t)(end - line) : wcslen(line);
    if (len > name_len && line[name_len] == L':' && !_wcsnicmp(line, name, name_len)) {
      LPCWSTR v = line + name_len + 1;
      while (*v == L' ') v++;
      size_t vlen = len - (size_t)(v - line);
      WCHAR *out = calloc(vlen + 1, sizeof(WCHAR));
      if (!out) abort();
      memcpy(out, v, vlen * sizeof(WCHAR));
      return out;
    }
    line = end ? end + 2 : line + len;
  }
  return NULL;
}

// Adds a line and keeps an existing one of the same name. The 5 extra characters are the colon and
// space, the line end of two, and the closing zero. The old text is freed only after it has been
// copied.
static HRESULT STDMETHODCALLTYPE response_headers_append(void *This, LPCWSTR name, LPCWSTR value) {
  Response *r = ((ResponseHeaders *)This)->response;
  if (!name || !value) return E_INVALIDARG;
  size_t old = r->headers ? wcslen(r->headers) : 0;
  size_t n = old + wcslen(name) + wcslen(value) + 5;
  WCHAR *h = calloc(n, sizeof(WCHAR));
  if (!h) abort();
  _snwprintf(h, n, L"%ls%ls: %ls\r\n", r->headers ? r->headers : L"", name, value);
  free(r->headers);
  r->headers = h;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_headers_contains(void *This, LPCWSTR name, BOOL *out) {
  if (!name || !out) return E_POINTER;
  WCHAR *v = find_header(((ResponseHeaders *)This)->response->headers, name);
  *out = v != NULL;
  free(v);
  return S_OK;
}

// An absent header is an error, ERROR_NOT_FOUND with *out set to NULL, whereas a header with an
// empty value succeeds with an empty string.
static HRESULT STDMETHODCALLTYPE response_headers_get(void *This, LPCWSTR name, LPWSTR *out) {
  if (!name || !out) return E_POINTER;
  WCHAR *v = find_header(((ResponseHeaders *)This)->response->headers, name);
  *out = NULL;
  if (!v) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  *out = co_string(v);
  free(v);
  return S_OK;
}

static void request_destroy(Obj *o) {
  Request *r = (Request *)o;
  free(r->uri);
  free(r->method);
}

static HRESULT STDMETHODCALLTYPE request_get_uri(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  *out = co_string(((Request *)This)->uri);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE request_get_method(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  *out = co_string(((Request *)This)->method);
  return S_OK;
}

/* ---------------------------------------------------------------------------------------- */
/* Event arguments and deferrals. */

static ICoreWebView2WebResourceRequestedEventArgsVtbl g_resource_args_vt;
static ICoreWebView2WebMessageReceivedEventArgsVtbl g_message_args_vt;
static ICoreWebView2NavigationStartingEventArgsVtbl g_navigation_args_vt;
static ICoreWebView2NavigationCompletedEventArgsVtbl g_completed_args_vt;
static ICoreWebView2NewWindowRequestedEventArgsVtbl g_new_window_args_vt;
static ICoreWebView2PermissionRequestedEventArgsVtbl g_permission_args_vt;
static ICoreWebView2DeferralVtbl g_deferral_vt;
// One interface list for each kind of arguments, so QueryInterface refuses an interface that
// belongs to a different event even though all kinds share the Args struct.
static const IID *const g_resource_args_iids[] = {&IID_ICoreWebView2WebResourceRequestedEventArgs, NULL};
static const IID *const g_message_args_iids[] = {&IID_ICoreWebView2WebMessageReceivedEventArgs, NULL};
static const IID *const g_navigation_args_iids[] = {&IID_ICoreWebView2NavigationStartingEventArgs, NULL};
static const IID *const g_completed_args_iids[] = {&IID_ICoreWebView2NavigationCompletedEventArgs, NULL};
static const IID *const g_new_window_args_iids[] = {&IID_ICoreWebView2NewWindowRequestedEventArgs, NULL};
static const IID *const g_permission_args_iids[] = {&IID_ICoreWebView2PermissionRequestedEventArgs, NULL};
static const IID *const g_deferral_iids[] = {&IID_ICoreWebView2Deferral, NULL};
static ICoreWebView2ContextMenuRequestedEventArgsVtbl g_menu_args_vt;
static ICoreWebView2ContextMenuItemCollectionVtbl g_menu_vt;
static ICoreWebView2ContextMenuItemVtbl g_menu_item_vt;
static const IID *const g_menu_args_iids[] = {&IID_ICoreWebView2ContextMenuRequestedEventArgs, NULL};
static const IID *const g_menu_iids[] = {&IID_ICoreWebView2ContextMenuItemCollection, NULL};
static const IID *const g_menu_item_iids[] = {&IID_ICoreWebView2ContextMenuItem, NULL};

static int g_open_events; /* fired, not yet finished (handlers running or deferred) */

// Runs when the last holder lets go, which may be deliver, a deferral or the program itself.
// Fields the event never set are NULL, which free and RELEASE accept.
static void args_destroy(Obj *o) {
  Args *a = (Args *)o;
  free(a->uri);
  free(a->source);
  free(a->json);
  RELEASE(a->request);
  RELEASE(a->response);
  RELEASE(a->menu);
}

// Copies uri but keeps only the pointer to event, so event must be a string literal. The first
// reference is normally passed on to deliver, which uses it up.
static Args *args_new(const void *vt, const char *kind, const IID *const *iids, const char *event, LPCWSTR uri) {
  Args *a = obj_new(sizeof *a, vt, kind, iids, args_destroy);
  a->event = event;
  a->uri = wdup(uri);
  return a;
}

/* Records the decision the program left in the arguments once its handlers returned and every
 * deferral was completed: what the runtime would then act on. */
static void args_finish(Args *a) {
  // Called after the handlers and after each deferral ends; whichever comes last passes this test.
  // A deferral completed inside a handler is held back because invoked is not yet set.
  if (a->finished || !a->invoked || a->open_deferrals > 0) return;
  a->finished = true;
  // scenario_tick waits for this to reach zero before it counts the run as complete, so a request
  // still being deferred keeps the scenario open.
  g_open_events--;
  Buf b = rec("decision");
  b_str(&b, ",\"event\":");
  b_json8(&b, a->event, strlen(a->event));
  b_str(&b, ",\"uri\":");
  b_jsonw(&b, a->uri);
  // Each kind of event adds the fields the program could decide on. Events with no branch here,
  // such as WebMessageReceived, are recorded with their name and address alone.
  if (!strcmp(a->event, "NavigationStarting") || !strcmp(a->event, "FrameNavigationStarting")) {
    b_printf(&b, ",\"userInitiated\":%s,\"cancel\":%s", json_bool(a->user_initiated), json_bool(a->cancel));
  } else if (!strcmp(a->event, "NewWindowRequested")) {
    b_printf(&b, ",\"userInitiated\":%s,\"handled\":%s", json_bool(a->user_initiated), json_bool(a->handled));
  } else if (!strcmp(a->event, "ContextMenuRequested")) {
    b_printf(&b, ",\"handled\":%s,\"selectedCommandId\":%d,\"items\":[", json_bool(a->handled),
             (int)a->selected_command);
    // Lists the items as the program left them, in order, so removed entries are absent from the
    // log.
    for (UINT32 i = 0; a->menu && i < a->menu->count; i++) {
      b_str(&b, i ? "," : "");
      b_jsonw(&b, a->menu->items[i]->name);
    }
    b_str(&b, "]");
  } else if (!strcmp(a->event, "PermissionRequested")) {
    // Indexed by the state's enum value. The cast to unsigned turns a negative value into a large
    // one, so a single comparison sends everything outside 0 to 2 to "invalid".
    static const char *const states[] = {"default", "allow", "deny"};
    b_printf(&b, ",\"permission\":%d,\"state\":\"%s\"", (int)a->permission,
             (unsigned)a->state < 3 ? states[a->state] : "invalid");
  } else if (!strcmp(a->event, "WebResourceRequested")) {
    b_printf(&b, ",\"context\":%d,\"response\":", (int)a->context);
    Response *r = a->response;
    // null in the log means the program supplied no response for this request.
    if (!r) {
      b_str(&b, "null");
    } else {
      b_printf(&b, "{\"status\":%d,\"reason\":", r->status);
      b_jsonw(&b, r->reason);
      b_str(&b, ",\"headers\":[");
      bool first = true;
      // Splits the stored header text at its line ends into one JSON string for each header and
      // skips empty lines. A last line without a line end is taken as well.
      for (LPCWSTR line = r->headers; line && *line;) {
        LPCWSTR end = wcsstr(line, L"\r\n");
        size_t len = end ? (size_t)(end - line) : wcslen(line);
        if (len) {
          WCHAR *one = calloc(len + 1, sizeof(WCHAR));
          if (!one) abort();
          memcpy(one, line, len * sizeof(WCHAR));
          b_str(&b, first ? "" : ",");
          b_jsonw(&b, one);
          free(one);
          first = false;
        }
        line = end ? end + 2 : line + len;
      }
      b_str(&b, "],\"body\":");
      if (!r->content) {
        b_str(&b, "null");
      } else {
        /* Read from where the stream stands, as the runtime does. */
        Buf body = {0};
        char chunk[16384];
        // Read can succeed with no bytes at the end of a stream, so it is got, not the result
        // code, that normally ends the loop. Reading uses the stream up: the body can be logged
        // only once.
        ULONG got = 0;
        while (SUCCEEDED(IStream_Read(r->content, chunk, sizeof chunk, &got)) && got > 0) b_put(&body, chunk, got);
        b_base64(&b, (const unsigned char *)body.p, body.n);
        free(body.p);
      }
      b_str(&b, "}");
    }
  }
  rec_end(&b);
}

/* Delivers one event: its handlers run now; the decision is recorded once all deferrals are done. */
static void deliver(const char *event, Args *a) {
  // Counted before the handlers run, so the event is already open if a handler pumps messages and
  // lets scenario_tick in.
  g_open_events++;
  // Without a web view nobody is called, but the event still runs to its end: no_handler is
  // logged, then a decision with the values it started with.
  int called = g_webview ? fire(event, g_webview, a) : 0;
  if (called == 0) {
    Buf b = rec("no_handler");
    b_str(&b, ",\"event\":");
    b_json8(&b, event, strlen(event));
    rec_end(&b);
  }
  a->invoked = true;
  args_finish(a);
  // Gives up the reference the caller got from args_new, so the caller may not touch the arguments
  // after deliver unless it took another one, as scenario_start does.
  obj_release(a);
}

// A deferral released without Complete is logged, then counted as done, so its event still gets a
// decision and the scenario can end. args is released last because args_finish still reads it.
static void deferral_destroy(Obj *o) {
  Deferral *d = (Deferral *)o;
  if (!d->completed) {
    Buf b = rec("deferral_dropped");
    b_str(&b, ",\"event\":");
    b_json8(&b, d->args->event, strlen(d->args->event));
    rec_end(&b);
    d->args->open_deferrals--;
    args_finish(d->args);
  }
  RELEASE(d->args);
}

// A second Complete is refused with ERROR_INVALID_STATE, so the count of open deferrals drops only
// once for each deferral.
static HRESULT STDMETHODCALLTYPE deferral_complete(void *This) {
  Deferral *d = This;
  ON_THREAD("Deferral.Complete");
  if (d->completed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  d->completed = true;
  Buf b = rec("Deferral.Complete");
  b_str(&b, ",\"event\":");
  b_json8(&b, d->args->event, strlen(d->args->event));
  rec_end(&b);
  d->args->open_deferrals--;
  args_finish(d->args);
  return S_OK;
}

// Raises the count at once, before the handler returns; that is what makes deliver leave the
// decision open. The first reference of the new deferral goes to the program, the one on the
// arguments belongs to the deferral.
static HRESULT STDMETHODCALLTYPE args_get_deferral(void *This, ICoreWebView2Deferral **out) {
  Args *a = This;
  ON_THREAD("GetDeferral");
  if (!out) return E_POINTER;
  Deferral *d = obj_new(sizeof *d, &g_deferral_vt, "Deferral", g_deferral_iids, deferral_destroy);
  d->args = a;
  obj_addref(a);
  a->open_deferrals++;
  Buf b = rec("GetDeferral");
  b_str(&b, ",\"event\":");
  b_json8(&b, a->event, strlen(a->event));
  rec_end(&b);
  *out = (ICoreWebView2Deferral *)d;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_uri(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  *out = co_string(((Args *)This)->uri ? ((Args *)This)->uri : L"");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_user_initiated(void *This, BOOL *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->user_initiated;
  return S_OK;
}

// Serves the IsRedirected slot: no navigation in the scenario is a redirect.
static HRESULT STDMETHODCALLTYPE args_get_false(void *This, BOOL *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = FALSE;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_navigation_id(void *This, UINT64 *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->navigation_id;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_cancel(void *This, BOOL *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->cancel;
  return S_OK;
}

// Only stores the answer. args_finish records it, and for the program's own navigation
// scenario_start also acts on it.
static HRESULT STDMETHODCALLTYPE args_put_cancel(void *This, BOOL v) {
  ON_THREAD("put_Cancel");
  ((Args *)This)->cancel = v;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_handled(void *This, BOOL *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->handled;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_put_handled(void *This, BOOL v) {
  ON_THREAD("put_Handled");
  ((Args *)This)->handled = v;
  return S_OK;
}

// Logs whether a web view was offered and refuses it. It does not change the handled flag, which
// has its own setter.
static HRESULT STDMETHODCALLTYPE args_put_new_window(void *This, ICoreWebView2 *w) {
  (void)This;
  Buf b = rec("put_NewWindow");
  b_printf(&b, ",\"webview\":%s", w ? "true" : "false");
  rec_end(&b);
  return E_NOTIMPL;
}

static HRESULT STDMETHODCALLTYPE args_get_permission_kind(void *This, COREWEBVIEW2_PERMISSION_KIND *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->permission;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_state(void *This, COREWEBVIEW2_PERMISSION_STATE *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->state;
  return S_OK;
}

// Takes any value without checking; one outside the three known states appears in the log as
// "invalid".
static HRESULT STDMETHODCALLTYPE args_put_state(void *This, COREWEBVIEW2_PERMISSION_STATE v) {
  ON_THREAD("put_State");
  ((Args *)This)->state = v;
  return S_OK;
}

// The address the message claims to come from. web_message always sets it, which co_string needs,
// and it gives the program something to tell its own page from a foreign one.
static HRESULT STDMETHODCALLTYPE args_get_source(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  *out = co_string(((Args *)This)->source);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_json(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  *out = co_string(((Args *)This)->json);
  return S_OK;
}

/* The page posted JSON, not a string: as the runtime answers for an object. */
static HRESULT STDMETHODCALLTYPE args_try_get_string(void *This, LPWSTR *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = NULL;
  return E_INVALIDARG;
}

// The request is always there, because resource_request is the only maker of these arguments and
// sets it before delivery.
static HRESULT STDMETHODCALLTYPE args_get_request(void *This, ICoreWebView2WebResourceRequest **out) {
  Args *a = This;
  if (!out) return E_POINTER;
  obj_addref(a->request);
  *out = (ICoreWebView2WebResourceRequest *)a->request;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_response(void *This, ICoreWebView2WebResourceResponse **out) {
  Args *a = This;
  if (!out) return E_POINTER;
  *out = (ICoreWebView2WebResourceResponse *)a->response;
  if (a->response) obj_addref(a->response);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_put_response(void *This, ICoreWebView2WebResourceResponse *r) {
  Args *a = This;
  ON_THREAD("put_Response");
  // The vtable's address identifies the object. A foreign one would be cast to Response here, and
  // args_finish would then read fields it does not have. NULL is allowed and takes back an earlier
  // answer.
  if (r && ((Obj *)r)->lpVtbl != &g_response_vt) return E_INVALIDARG; /* only our own responses */
  // The new reference comes before the old one is released, so putting the same response twice
  // leaves it alive.
  if (r) obj_addref(r);
  RELEASE(a->response);
  a->response = (Response *)r;
  Buf b = rec("put_Response");
  b_str(&b, ",\"uri\":");
  b_jsonw(&b, a->uri);
  rec_end(&b);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_context(void *This, COREWEBVIEW2_WEB_RESOURCE_CONTEXT *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->context;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_is_success(void *This, BOOL *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = TRUE;
  return S_OK;
}

static void menu_item_destroy(Obj *o) { free(((MenuItem *)o)->name); }

static void menu_destroy(Obj *o) {
  Menu *m = (Menu *)o;
  for (UINT32 i = 0; i < m->count; i++) RELEASE(m->items[i]);
}

// names ends with NULL, and entries past the sixteenth are left out. Command ids follow the
// starting position: the first item gets 50100, the tenth 50109. An item keeps its id when others
// are removed.
static Menu *menu_new(const WCHAR *const *names) {
  Menu *m = obj_new(sizeof *m, &g_menu_vt, "ContextMenuItemCollection", g_menu_iids, menu_destroy);
  for (; *names && m->count < MAX_MENU_ITEMS; names++) {
    MenuItem *item = obj_new(sizeof *item, &g_menu_item_vt, "ContextMenuItem", g_menu_item_iids, menu_item_destroy);
    item->name = wdup(*names);
    item->command_id = 50100 + (INT32)m->count;
    m->items[m->count++] = item;
  }
  return m;
}

// Fills both the name and the label slot, so the two texts are the same for every item.
static HRESULT STDMETHODCALLTYPE menu_item_get_name(void *This, LPWSTR *out) {
  if (!out) return E_POINTER;
  *out = co_string(((MenuItem *)This)->name);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE menu_item_get_command_id(void *This, INT32 *out) {
  if (!out) return E_POINTER;
  *out = ((MenuItem *)This)->command_id;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE menu_item_get_kind(void *This, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE menu_item_get_true(void *This, BOOL *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = TRUE;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE menu_get_count(void *This, UINT32 *out) {
  if (!out) return E_POINTER;
  *out = ((Menu *)This)->count;
  return S_OK;
}

// Returns the item with a reference added, so it stays usable after being removed from the menu.
// An index at or past the count gives E_INVALIDARG with *out set to NULL.
static HRESULT STDMETHODCALLTYPE menu_get_value(void *This, UINT32 index, ICoreWebView2ContextMenuItem **out) {
  Menu *m = This;
  if (!out) return E_POINTER;
  *out = NULL;
  if (index >= m->count) return E_INVALIDARG;
  obj_addref(m->items[index]);
  *out = (ICoreWebView2ContextMenuItem *)m->items[index];
  return S_OK;
}

// Moves the later items down by one: of three items, removing index 1 moves one pointer. Indexes
// behind the removed item change, so a caller that removes in an upward loop must allow for that.
static HRESULT STDMETHODCALLTYPE menu_remove_value(void *This, UINT32 index) {
  Menu *m = This;
  ON_THREAD("RemoveValueAtIndex");
  if (index >= m->count) return E_INVALIDARG;
  RELEASE(m->items[index]);
  memmove(m->items + index, m->items + index + 1, (m->count - index - 1) * sizeof m->items[0]);
  m->count--;
  return S_OK;
}

// An index equal to the count appends. A full menu, an index beyond the end or an item not made
// here is refused before anything changes.
static HRESULT STDMETHODCALLTYPE menu_insert_value(void *This, UINT32 index, ICoreWebView2ContextMenuItem *item) {
  Menu *m = This;
  ON_THREAD("InsertValueAtIndex");
  if (!item || ((Obj *)item)->lpVtbl != &g_menu_item_vt || index > m->count || m->count == MAX_MENU_ITEMS)
    return E_INVALIDARG;
  obj_addref(item);
  memmove(m->items + index + 1, m->items + index, (m->count - index) * sizeof m->items[0]);
  m->items[index] = (MenuItem *)item;
  m->count++;
  return S_OK;
}

// Hands out the menu itself, not a copy, so the program's removals and insertions are what
// args_finish later lists.
static HRESULT STDMETHODCALLTYPE args_get_menu_items(void *This, ICoreWebView2ContextMenuItemCollection **out) {
  Args *a = This;
  if (!out) return E_POINTER;
  obj_addref(a->menu);
  *out = (ICoreWebView2ContextMenuItemCollection *)a->menu;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_location(void *This, POINT *out) {
  (void)This;
  if (!out) return E_POINTER;
  out->x = 40;
  out->y = 60;
  return S_OK;
}

// Stored without a check against the menu. The scenario sets -1 beforehand, so -1 in the log means
// that the program chose nothing.
static HRESULT STDMETHODCALLTYPE args_put_selected_command(void *This, INT32 id) {
  ON_THREAD("put_SelectedCommandId");
  ((Args *)This)->selected_command = id;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_selected_command(void *This, INT32 *out) {
  if (!out) return E_POINTER;
  *out = ((Args *)This)->selected_command;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE args_get_web_error(void *This, COREWEBVIEW2_WEB_ERROR_STATUS *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  return S_OK;
}

/* ---------------------------------------------------------------------------------------- */
/* Settings. */

static ICoreWebView2Settings4Vtbl g_settings_vt;
// The fourth version of the interface extends the earlier three, so its vtable can answer for all
// of them.
static const IID *const g_settings_iids[] = {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                                             &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4, NULL};

// The name from the table serves both the thread check and the log. Each write is logged, even one
// that leaves the value as it was.
static HRESULT put_setting(int which, BOOL v) {
  ON_THREAD(g_setting_names[which]);
  g_settings[which] = v;
  Buf b = rec("setting");
  b_printf(&b, ",\"name\":\"%s\",\"value\":%s", g_setting_names[which], json_bool(v));
  rec_end(&b);
  return S_OK;
}

// Makes the getter and setter for one setting. The getter only reads the table; the setter goes
// through put_setting for the thread check and the log.
#define SETTING(NAME, WHICH)                                         \
  static HRESULT STDMETHODCALLTYPE get_##NAME(void *This, BOOL *v) { \
    (void)This;                                                      \
    if (!v) return E_POINTER;                                        \
    *v = g_settings[WHICH];                                          \
    return S_OK;                                                     \
  }                                                                  \
  static HRESULT STDMETHODCALLTYPE put_##NAME(void *This, BOOL v) {  \
    (void)This;                                                      \
    return put_setting(WHICH, v);                                    \
  }
#define SET_SETTING(NAME) (SET(g_settings_vt, get_##NAME, get_##NAME), SET(g_settings_vt, put_##NAME, put_##NAME))

// Pairs each WebView2 property with its index. A wrong index here would store and log the value
// under another setting's name, and the compiler would not notice.
SETTING(IsScriptEnabled, S_SCRIPT)
SETTING(IsWebMessageEnabled, S_WEB_MESSAGE)
SETTING(AreDefaultScriptDialogsEnabled, S_SCRIPT_DIALOGS)
SETTING(IsStatusBarEnabled, S_STATUS_BAR)
SETTING(AreDevToolsEnabled, S_DEV_TOOLS)
SETTING(AreDefaultContextMenusEnabled, S_CONTEXT_MENUS)
SETTING(AreHostObjectsAllowed, S_HOST_OBJECTS)
SETTING(IsZoomControlEnabled, S_ZOOM_CONTROL)
SETTING(IsBuiltInErrorPageEnabled, S_ERROR_PAGE)
SETTING(AreBrowserAcceleratorKeysEnabled, S_ACCELERATOR_KEYS)
SETTING(IsPasswordAutosaveEnabled, S_PASSWORD_AUTOSAVE)
SETTING(IsGeneralAutofillEnabled, S_GENERAL_AUTOFILL)

static void record_settings(void) {
  // Writes all the settings into one record. It is called both at the scenario's end and when the
  // controller closes, so a log can hold this record more than once.
  Buf b = rec("settings_final");
  b_str(&b, ",\"values\":{");
  for (int i = 0; i < S_COUNT; i++)
    b_printf(&b, "%s\"%s\":%s", i ? "," : "", g_setting_names[i], json_bool(g_settings[i]));
  b_str(&b, "}");
  rec_end(&b);
}

/* ---------------------------------------------------------------------------------------- */
/* The web view. */

static ICoreWebView2_11Vtbl g_webview_vt;
/* ICoreWebView2_2 … _11 each extend the one before: one vtable answers them all. */
static const IID *const g_webview_iids[] = {&IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,
                                            &IID_ICoreWebView2_4,  &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,
                                            &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,  &IID_ICoreWebView2_9,
                                            &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, NULL};

static void webview_destroy(Obj *o) {
  WebView *w = (WebView *)o;
  RELEASE(w->settings);
  free(w->source);
  // Compared first, so that the death of one web view cannot clear the pointer to another.
  if (g_webview == w) g_webview = NULL;
}

// Makes the settings object on the first call. The web view keeps the first reference and each
// caller gets one of its own.
static HRESULT STDMETHODCALLTYPE webview_get_settings(void *This, ICoreWebView2Settings **out) {
  WebView *w = This;
  ON_THREAD("get_Settings");
  if (!out) return E_POINTER;
  if (!w->settings) w->settings = obj_new(sizeof(Settings), &g_settings_vt, "Settings", g_settings_iids, NULL);
  obj_addref(w->settings);
  *out = (ICoreWebView2Settings *)w->settings;
  rec_simple("get_Settings");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_get_source(void *This, LPWSTR *out) {
  WebView *w = This;
  if (!out) return E_POINTER;
  *out = co_string(w->source ? w->source : L"about:blank");
  return S_OK;
}

static void scenario_start(void *arg);

// Only queues the scenario; nothing is fired before the call returns. The copy of the address
// belongs to scenario_start, which frees it on every path. The call is logged even when it is then
// refused.
static HRESULT STDMETHODCALLTYPE webview_navigate(void *This, LPCWSTR uri) {
  WebView *w = This;
  ON_THREAD("Navigate");
  Buf b = rec("Navigate");
  b_str(&b, ",\"uri\":");
  b_jsonw(&b, uri);
  rec_end(&b);
  if (!uri) return E_INVALIDARG;
  if (w->closed) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  post_task(scenario_start, wdup(uri));
  return S_OK;
}

static int g_scripts;

// Carries the handler, with a reference held on it, from the call to its completion in the message
// loop.
typedef struct {
  ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *handler;
  int id;
} ScriptDone;

// The id handed over lives in a local buffer, valid only during Invoke. The first script becomes
// "standin-script-1". The reference taken when the call was queued is released after use.
static void script_done(void *arg) {
  ScriptDone *d = arg;
  WCHAR id[32];
  _snwprintf(id, 32, L"standin-script-%d", d->id);
  ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_Invoke(d->handler, S_OK, id);
  ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_Release(d->handler);
  free(d);
}

// No script is ever run: its text goes into the log, where a test can read it. The handler may be
// NULL, and then no completion is queued.
static HRESULT STDMETHODCALLTYPE
webview_add_script(void *This, LPCWSTR js, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *h) {
  (void)This;
  ON_THREAD("AddScriptToExecuteOnDocumentCreated");
  Buf b = rec("AddScriptToExecuteOnDocumentCreated");
  b_str(&b, ",\"script\":");
  b_jsonw(&b, js);
  b_printf(&b, ",\"handler\":%s", h ? "true" : "false");
  rec_end(&b);
  if (!js) return E_INVALIDARG;
  if (h) {
    ScriptDone *d = malloc(sizeof *d);
    if (!d) abort();
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler_AddRef(h);
    d->handler = h;
    d->id = ++g_scripts;
    post_task(script_done, d);
  }
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_remove_script(void *This, LPCWSTR id) {
  (void)This;
  Buf b = rec("RemoveScriptToExecuteOnDocumentCreated");
  b_str(&b, ",\"id\":");
  b_jsonw(&b, id);
  rec_end(&b);
  return S_OK;
}

typedef struct {
  ICoreWebView2ExecuteScriptCompletedHandler *handler;
} ExecuteDone;

// Reports success with the JSON text null, whatever the script was, because nothing evaluates it.
static void execute_done(void *arg) {
  ExecuteDone *d = arg;
  ICoreWebView2ExecuteScriptCompletedHandler_Invoke(d->handler, S_OK, L"null");
  ICoreWebView2ExecuteScriptCompletedHandler_Release(d->handler);
  free(d);
}

// Logs the script and queues the completion, holding a reference on the handler until execute_done
// has called it.
static HRESULT STDMETHODCALLTYPE webview_execute_script(void *This, LPCWSTR js,
                                                        ICoreWebView2ExecuteScriptCompletedHandler *h) {
  (void)This;
  ON_THREAD("ExecuteScript");
  Buf b = rec("ExecuteScript");
  b_str(&b, ",\"script\":");
  b_jsonw(&b, js);
  rec_end(&b);
  if (h) {
    ExecuteDone *d = malloc(sizeof *d);
    if (!d) abort();
    ICoreWebView2ExecuteScriptCompletedHandler_AddRef(h);
    d->handler = h;
    post_task(execute_done, d);
  }
  return S_OK;
}

#define MAX_ANSWERS 64
// The ids found in the program's posted messages, in order of arrival. Ids after the sixty-fourth
// are not stored.
static long long g_answered_ids[MAX_ANSWERS];
static int g_answers;

/* The number after "id": in a JSON text, or -1. Enough for the answers this scenario waits for. */
static long long json_id(const char *s) {
  // Takes the first "id" in the text, wherever it stands, and skips its four characters and then
  // spaces and colons. {"id":101,"ok":true} gives 101; an id that is a string or negative gives
  // -1.
  const char *p = strstr(s, "\"id\"");
  if (!p) return -1;
  p += 4;
  while (*p == ' ' || *p == ':') p++;
  if (*p < '0' || *p > '9') return -1;
  return strtoll(p, NULL, 10);
}

// Both ways of posting end here under their own names. An id in the text is noted for
// scenario_tick, which waits for two of them; the content is only logged. A null text is logged
// and then refused.
static HRESULT post_message(const char *call, LPCWSTR text) {
  ON_THREAD(call);
  Buf b = rec(call);
  b_str(&b, ",\"message\":");
  b_jsonw(&b, text);
  rec_end(&b);
  if (!text) return E_INVALIDARG;
  char *s = utf8(text, NULL);
  long long id = json_id(s);
  free(s);
  if (id >= 0 && g_answers < MAX_ANSWERS) g_answered_ids[g_answers++] = id;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_post_json(void *This, LPCWSTR json) {
  (void)This;
  return post_message("PostWebMessageAsJson", json);
}

static HRESULT STDMETHODCALLTYPE webview_post_string(void *This, LPCWSTR text) {
  (void)This;
  return post_message("PostWebMessageAsString", text);
}

#define MAX_FILTERS 16
// A NULL entry is free. g_filter_contexts runs beside it, so entry i of both arrays makes one
// filter.
static WCHAR *g_filters[MAX_FILTERS];
static COREWEBVIEW2_WEB_RESOURCE_CONTEXT g_filter_contexts[MAX_FILTERS];

static HRESULT STDMETHODCALLTYPE webview_add_filter(void *This, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ctx) {
  (void)This;
  ON_THREAD("AddWebResourceRequestedFilter");
  Buf b = rec("AddWebResourceRequestedFilter");
  b_str(&b, ",\"uri\":");
  b_jsonw(&b, uri);
  b_printf(&b, ",\"context\":%d", (int)ctx);
  rec_end(&b);
  if (!uri) return E_INVALIDARG;
  for (int i = 0; i < MAX_FILTERS; i++) {
    if (g_filters[i]) continue;
    g_filters[i] = wdup(uri);
    g_filter_contexts[i] = ctx;
    return S_OK;
  }
  return E_OUTOFMEMORY;
}

// Needs the exact text, including case, and the same context as when it was added. Of two equal
// filters one is removed for each call; finding none is an error.
static HRESULT STDMETHODCALLTYPE webview_remove_filter(void *This, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ctx) {
  (void)This;
  ON_THREAD("RemoveWebResourceRequestedFilter");
  Buf b = rec("RemoveWebResourceRequestedFilter");
  b_str(&b, ",\"uri\":");
  b_jsonw(&b, uri);
  rec_end(&b);
  for (int i = 0; i < MAX_FILTERS; i++) {
    if (g_filters[i] && uri && !wcscmp(g_filters[i], uri) && g_filter_contexts[i] == ctx) {
      free(g_filters[i]);
      g_filters[i] = NULL;
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

/* The runtime's filter patterns: '*' matches any run of characters. */
static bool wildcard(LPCWSTR pattern, LPCWSTR s) {
  // An asterisk first tries to match nothing, then takes one more character and tries again: "a*c"
  // fits "abbc" once the asterisk covers both b's. The pattern must cover the whole address, and
  // upper and lower case are equal.
  if (!*pattern) return !*s;
  if (*pattern == L'*') return wildcard(pattern + 1, s) || (*s && wildcard(pattern, s + 1));
  return *s && towlower(*pattern) == towlower(*s) && wildcard(pattern + 1, s + 1);
}

// A filter for all contexts fits any request; the others only their own kind. Without a fitting
// filter resource_request raises no event.
static bool filtered(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ctx) {
  for (int i = 0; i < MAX_FILTERS; i++)
    if (g_filters[i] &&
        (g_filter_contexts[i] == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || g_filter_contexts[i] == ctx) &&
        wildcard(g_filters[i], uri))
      return true;
  return false;
}

static HRESULT STDMETHODCALLTYPE webview_get_title(void *This, LPWSTR *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = co_string(L"Varnel");
  return S_OK;
}

// Stands in both the Reload and the Stop slot, so the log cannot tell which of them was called.
static HRESULT STDMETHODCALLTYPE webview_record_only(void *This) {
  (void)This;
  rec_simple("Reload/Stop");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_add_host_object(void *This, LPCWSTR name, VARIANT *object) {
  (void)This;
  (void)object;
  Buf b = rec("AddHostObjectToScript");
  b_str(&b, ",\"name\":");
  b_jsonw(&b, name);
  rec_end(&b);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_open_dev_tools(void *This) {
  (void)This;
  rec_simple("OpenDevToolsWindow");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_get_process_id(void *This, UINT32 *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = 4242;
  return S_OK;
}

// Answers with the weak pointer, which is NULL when the program has let go of the environment;
// *out is then NULL and the call fails.
static HRESULT STDMETHODCALLTYPE webview_get_environment(void *This, ICoreWebView2Environment **out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = (ICoreWebView2Environment *)g_env;
  if (!g_env) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  obj_addref(g_env);
  return S_OK;
}

/* ---------------------------------------------------------------------------------------- */
/* The controller. */

static ICoreWebView2ControllerVtbl g_controller_vt;
static const IID *const g_controller_iids[] = {&IID_ICoreWebView2Controller, NULL};

// Releases the controller's reference on the web view. The web view lives on if the program still
// holds it, though the controller is gone.
static void controller_destroy(Obj *o) {
  Controller *c = (Controller *)o;
  RELEASE(c->webview);
  if (g_ctl == c) g_ctl = NULL;
}

static HRESULT STDMETHODCALLTYPE controller_get_visible(void *This, BOOL *out) {
  if (!out) return E_POINTER;
  *out = ((Controller *)This)->visible;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_put_visible(void *This, BOOL v) {
  ON_THREAD("put_IsVisible");
  ((Controller *)This)->visible = v;
  Buf b = rec("put_IsVisible");
  b_printf(&b, ",\"value\":%s", json_bool(v));
  rec_end(&b);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_get_bounds(void *This, RECT *out) {
  if (!out) return E_POINTER;
  *out = ((Controller *)This)->bounds;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_put_bounds(void *This, RECT r) {
  ON_THREAD("put_Bounds");
  ((Controller *)This)->bounds = r;
  Buf b = rec("put_Bounds");
  b_printf(&b, ",\"rect\":[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
  rec_end(&b);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_move_focus(void *This, COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  (void)This;
  ON_THREAD("MoveFocus");
  Buf b = rec("MoveFocus");
  b_printf(&b, ",\"reason\":%d", (int)reason);
  rec_end(&b);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_get_parent(void *This, HWND *out) {
  if (!out) return E_POINTER;
  *out = ((Controller *)This)->parent;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_notify_moved(void *This) {
  (void)This;
  ON_THREAD("NotifyParentWindowPositionChanged");
  rec_simple("NotifyParentWindowPositionChanged");
  return S_OK;
}

static void scenario_stop(void);

// Every call is logged, but only the first does the work; later ones just return S_OK. Closing
// marks the web view too, so Navigate is refused from then on, and stops the scenario, so steps
// still in the queue do nothing.
static HRESULT STDMETHODCALLTYPE controller_close(void *This) {
  Controller *c = This;
  ON_THREAD("Close");
  rec_simple("Controller.Close");
  if (c->closed) return S_OK;
  c->closed = true;
  if (c->webview) c->webview->closed = true;
  scenario_stop();
  record_settings();
  /* The runtime lets go of every handler when the controller closes. */
  release_all_handlers();
  return S_OK;
}

// Refused once the controller is closed, even though the object itself still exists while the
// program holds a reference.
static HRESULT STDMETHODCALLTYPE controller_get_webview(void *This, ICoreWebView2 **out) {
  Controller *c = This;
  ON_THREAD("get_CoreWebView2");
  if (!out) return E_POINTER;
  *out = NULL;
  if (c->closed || !c->webview) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  obj_addref(c->webview);
  *out = (ICoreWebView2 *)c->webview;
  rec_simple("get_CoreWebView2");
  return S_OK;
}

/* ---------------------------------------------------------------------------------------- */
/* The environment. */

static ICoreWebView2EnvironmentVtbl g_environment_vt;
static const IID *const g_environment_iids[] = {&IID_ICoreWebView2Environment, NULL};

static void environment_destroy(Obj *o) {
  if (g_env == (Environment *)o) g_env = NULL;
}

// What controller_done needs later: the handler, with a reference held on it, and the window given
// by the program.
typedef struct {
  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *handler;
  HWND parent;
} ControllerDone;

// Builds the controller and its web view only now, in the message loop. Both weak pointers are set
// before Invoke, since the program may use the new objects inside its handler.
static void controller_done(void *arg) {
  ControllerDone *d = arg;
  Controller *c = obj_new(sizeof *c, &g_controller_vt, "Controller", g_controller_iids, controller_destroy);
  c->parent = d->parent;
  c->visible = TRUE;
  GetClientRect(d->parent, &c->bounds);
  c->webview = obj_new(sizeof(WebView), &g_webview_vt, "WebView", g_webview_iids, webview_destroy);
  g_ctl = c;
  g_webview = c->webview;
  rec_simple("controller_created");
  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_Invoke(d->handler, S_OK, (ICoreWebView2Controller *)c);
  // Gives up the reference from obj_new. The controller survives only if the handler took its own;
  // otherwise it and its web view are destroyed here.
  obj_release(c);
  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_Release(d->handler);
  free(d);
}

// Logs the window's state before judging it. Whether the window belongs to the calling thread is
// only recorded, while something that is not a window is refused. The handler keeps a reference
// until controller_done.
static HRESULT STDMETHODCALLTYPE
environment_create_controller(void *This, HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *h) {
  (void)This;
  ON_THREAD("CreateCoreWebView2Controller");
  DWORD owner = parent ? GetWindowThreadProcessId(parent, NULL) : 0;
  Buf b = rec("CreateCoreWebView2Controller");
  b_printf(&b, ",\"hwnd\":%llu,\"isWindow\":%s,\"windowThreadIsCaller\":%s", (unsigned long long)(UINT_PTR)parent,
           json_bool(IsWindow(parent)), json_bool(owner == GetCurrentThreadId()));
  rec_end(&b);
  if (!h) return E_POINTER;
  if (!IsWindow(parent)) return E_INVALIDARG;
  if (g_ctl) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); /* one window is all the scenario knows */
  ControllerDone *d = malloc(sizeof *d);
  if (!d) abort();
  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler_AddRef(h);
  d->handler = h;
  d->parent = parent;
  post_task(controller_done, d);
  return S_OK;
}

// Takes its own reference on the stream and copies the texts, so the caller may release or free
// its arguments after the call. A missing reason or header text becomes an empty string, which
// lets headers be appended later.
static HRESULT STDMETHODCALLTYPE environment_create_response(void *This, IStream *content, int status, LPCWSTR reason,
                                                             LPCWSTR headers, ICoreWebView2WebResourceResponse **out) {
  (void)This;
  ON_THREAD("CreateWebResourceResponse");
  if (!out) return E_POINTER;
  Response *r = obj_new(sizeof *r, &g_response_vt, "WebResourceResponse", g_response_iids, response_destroy);
  r->content = content;
  if (content) IStream_AddRef(content);
  r->status = status;
  r->reason = wdup(reason ? reason : L"");
  r->headers = wdup(headers ? headers : L"");
  *out = (ICoreWebView2WebResourceResponse *)r;
  Buf b = rec("CreateWebResourceResponse");
  b_printf(&b, ",\"status\":%d,\"content\":%s", status, json_bool(content != NULL));
  rec_end(&b);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE environment_get_version(void *This, LPWSTR *out) {
  (void)This;
  if (!out) return E_POINTER;
  *out = co_string(RUNTIME_VERSION);
  return S_OK;
}

/* ---------------------------------------------------------------------------------------- */
/* The scenario played after Navigate. */

static ULONGLONG g_deadline;
// The tick at which both awaited answers were first seen, or 0 before that. The grace period
// counts from here.
static ULONGLONG g_answered_at;
// The steps check this first, so clearing it is enough to cancel those already in the queue.
static bool g_scenario_running;
static UINT64 g_navigation_ids;

/* Ids of the messages this scenario sends. The foreign ones must never be answered. */
enum { ID_MALFORMED = 100, ID_DB_STATUS = 101, ID_UNKNOWN = 102, ID_FOREIGN = 103, ID_LOOKALIKE = 104 };

// Fires a navigation the program is expected to judge. Whatever it answers is only recorded, as no
// page is loaded in either case.
static void navigation(const char *event, LPCWSTR uri, BOOL user_initiated) {
  Args *a = args_new(&g_navigation_args_vt, "NavigationStartingEventArgs", g_navigation_args_iids, event, uri);
  a->user_initiated = user_initiated;
  a->navigation_id = ++g_navigation_ids;
  deliver(event, a);
}

// An address that fits none of the program's filters raises no event, just a not_filtered record.
// The test thus also shows whether the filters cover the page's requests.
static void resource_request(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT ctx) {
  if (!filtered(uri, ctx)) {
    Buf b = rec("not_filtered");
    b_str(&b, ",\"uri\":");
    b_jsonw(&b, uri);
    rec_end(&b);
    return;
  }
  Args *a =
      args_new(&g_resource_args_vt, "WebResourceRequestedEventArgs", g_resource_args_iids, "WebResourceRequested", uri);
  a->context = ctx;
  a->request = obj_new(sizeof(Request), &g_request_vt, "WebResourceRequest", g_request_iids, request_destroy);
  a->request->uri = wdup(uri);
  a->request->method = wdup(L"GET");
  deliver("WebResourceRequested", a);
}

// The source doubles as the address, so the decision record names it as well. message_sent is
// written before delivery and so stands in the log ahead of any answer the handler posts at once.
static void web_message(LPCWSTR source, LPCWSTR json) {
  Args *a =
      args_new(&g_message_args_vt, "WebMessageReceivedEventArgs", g_message_args_iids, "WebMessageReceived", source);
  a->source = wdup(source);
  a->json = wdup(json);
  Buf b = rec("message_sent");
  b_str(&b, ",\"source\":");
  b_jsonw(&b, source);
  b_str(&b, ",\"json\":");
  b_jsonw(&b, json);
  rec_end(&b);
  deliver("WebMessageReceived", a);
}

// Looks through the ids collected by post_message. It tells that an answer came, not what it said.
static bool answered(long long id) {
  for (int i = 0; i < g_answers; i++)
    if (g_answered_ids[i] == id) return true;
  return false;
}

// The path of one page file to request, taken from the environment and starting with a slash,
// since it is put straight after the host. Empty means that no such request is made.
static WCHAR g_asset[512];

static void step_page(void *arg) {
  (void)arg;
  if (!g_scenario_running) return;
  resource_request(APP_ORIGIN, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  // The program may have let go of the web view while handling the document request, so this is
  // checked again before the next event.
  if (g_webview) {
    Args *a = args_new(&g_completed_args_vt, "NavigationCompletedEventArgs", g_completed_args_iids,
                       "NavigationCompleted", APP_ORIGIN);
    // Uses the latest id handed out, that of the program's own navigation: the other navigations
    // come in a later step.
    a->navigation_id = g_navigation_ids;
    deliver("NavigationCompleted", a);
  }
  if (g_asset[0]) {
    WCHAR uri[600];
    // The host part has 26 characters and g_asset at most 511, which with the closing zero makes
    // 538, so the 600 are enough.
    _snwprintf(uri, 600, L"https://app.varnel.example%ls", g_asset);
    size_t n = wcslen(g_asset);
    // The file ending picks the kind of request: "/app.css" counts as a stylesheet, "/app.js" as a
    // script, and anything else as an image. The length tests keep the comparison from starting
    // before the text.
    bool css = n > 4 && !_wcsicmp(g_asset + n - 4, L".css");
    bool js = n > 3 && !_wcsicmp(g_asset + n - 3, L".js");
    resource_request(uri, css  ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET
                          : js ? COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT
                               : COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE);
  }
  // A path below the page's root, asked for as a document. It shows what the program serves when
  // such an address is opened directly.
  resource_request(L"https://app.varnel.example/reports/by-month", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
}

static void step_messages(void *arg) {
  (void)arg;
  if (!g_scenario_running) return;
  // Broken off in the middle of the JSON, yet its id can still be read. scenario_tick does not
  // wait for an answer to this one.
  web_message(APP_ORIGIN, L"{\"id\":100,\"kind\":\"command\",\"name\":\"db_sta");
  web_message(APP_ORIGIN, L"{\"id\":101,\"kind\":\"command\",\"name\":\"db_status\",\"args\":{}}");
  // A deeper address of the right origin, so a program that compares the whole source with the
  // root address would wrongly drop it. The command does not exist, and an answer is awaited all
  // the same.
  web_message(L"https://app.varnel.example/settings/books",
              L"{\"id\":102,\"kind\":\"command\",\"name\":\"no_such_command\",\"args\":{}}");
  web_message(L"https://evil.example/", L"{\"id\":103,\"kind\":\"command\",\"name\":\"db_status\",\"args\":{}}");
  // Begins with the app's full host name but belongs to another host. A comparison of the start of
  // the address without the closing slash would let it through.
  web_message(L"https://app.varnel.example.evil.example/",
              L"{\"id\":104,\"kind\":\"command\",\"name\":\"db_status\",\"args\":{}}");
}

static void step_escapes(void *arg) {
  (void)arg;
  if (!g_scenario_running) return;
  // A link the user clicked and a frame the user did not open. The flag is logged beside the
  // program's cancel answer, so both cases can be told apart.
  navigation("NavigationStarting", L"https://example.com/help", TRUE);
  navigation("FrameNavigationStarting", L"https://evil.example/frame", FALSE);
  Args *w = args_new(&g_new_window_args_vt, "NewWindowRequestedEventArgs", g_new_window_args_iids, "NewWindowRequested",
                     L"https://example.org/x");
  w->user_initiated = TRUE;
  deliver("NewWindowRequested", w);
  Args *p = args_new(&g_permission_args_vt, "PermissionRequestedEventArgs", g_permission_args_iids,
                     "PermissionRequested", APP_ORIGIN);
  // Asked for with a user action, so a refusal in the log cannot be put down to the lack of one.
  p->user_initiated = TRUE;
  p->permission = COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION;
  deliver("PermissionRequested", p);
  /* A right click in a text field: the runtime's whole menu, page and editing items mixed. */
  static const WCHAR *const menu[] = {L"back", L"forward", L"reload",    L"saveAs",         L"print", L"cut",
                                      L"copy", L"paste",   L"selectAll", L"inspectElement", NULL};
  Args *m =
      args_new(&g_menu_args_vt, "ContextMenuRequestedEventArgs", g_menu_args_iids, "ContextMenuRequested", APP_ORIGIN);
  m->menu = menu_new(menu);
  // No command is chosen at the start, and zero could be mistaken for one.
  m->selected_command = -1;
  deliver("ContextMenuRequested", m);
  // The timer starts only after all events have been delivered, so no tick can end the run before
  // them. From then on scenario_tick looks every 50 ms.
  SetTimer(g_msgwnd, TIMER_SCENARIO, 50, NULL);
}

static void scenario_start(void *arg) {
  WCHAR *uri = arg;
  // A second Navigate during a run, or one whose web view has closed meanwhile, starts nothing;
  // only its copy of the address is freed.
  if (g_scenario_running || !g_webview || g_webview->closed) {
    free(uri);
    return;
  }
  g_scenario_running = true;
  DWORD wait = DEFAULT_WAIT_MS;
  char text[32];
  // A text that is not a number gives 0, and the deadline is then reached at the first tick.
  if (GetEnvironmentVariableA("VARNEL_STANDIN_WAIT_MS", text, sizeof text)) wait = (DWORD)strtoul(text, NULL, 10);
  g_deadline = GetTickCount64() + wait;
  if (!GetEnvironmentVariableW(L"VARNEL_STANDIN_ASSET", g_asset, 512)) g_asset[0] = 0;
  rec_simple("scenario_start");

  /* The program's own navigation: it must let it go ahead. */
  Args *a =
      args_new(&g_navigation_args_vt, "NavigationStartingEventArgs", g_navigation_args_iids, "NavigationStarting", uri);
  a->navigation_id = ++g_navigation_ids;
  // deliver gives up one reference, and the answer is still read after it, so a second one is
  // needed here.
  obj_addref(a);
  deliver("NavigationStarting", a);
  bool cancelled = a->cancel;
  obj_release(a);
  // A refused navigation skips the page's requests and leaves the source as it was. The messages
  // and the foreign events are still played, in the order they are posted.
  if (!cancelled) {
    free(g_webview->source);
    g_webview->source = wdup(uri);
    post_task(step_page, NULL);
  }
  free(uri);
  post_task(step_messages, NULL);
  post_task(step_escapes, NULL);
}

// Does nothing when no run is active, so both scenario_tick and the controller's Close may call
// it. A step already posted still arrives but returns at once.
static void scenario_stop(void) {
  if (!g_scenario_running) return;
  g_scenario_running = false;
  KillTimer(g_msgwnd, TIMER_SCENARIO);
}

static void scenario_tick(void) {
  ULONGLONG now = GetTickCount64();
  // Both awaited messages must be answered and every event decided. The foreign messages are not
  // part of the test, since no answer to them is expected.
  bool done = answered(ID_DB_STATUS) && answered(ID_UNKNOWN) && g_open_events == 0;
  if (done && !g_answered_at) g_answered_at = now;
  // Goes on waiting until the grace period after the answers is over or the deadline has passed.
  // Answers first seen at 1,000 ms end the run at 1,400 ms at the earliest; without them the
  // deadline ends it, and the record says answered false.
  if (!(done && now >= g_answered_at + GRACE_MS) && now < g_deadline) return;
  Buf b = rec("scenario_end");
  b_printf(&b, ",\"answered\":%s,\"openEvents\":%d", json_bool(done), g_open_events);
  rec_end(&b);
  record_settings();
  HWND parent = g_ctl ? g_ctl->parent : NULL;
  // Stops the timer before the close message is posted, so no later tick can end the run a second
  // time.
  scenario_stop();
  // Posted, not sent, so the window closes from its own message loop after this tick has returned.
  if (parent) PostMessageW(parent, WM_CLOSE, 0, 0);
}

/* ---------------------------------------------------------------------------------------- */
/* Vtables. */

static void init_vtables(void) {
  // Each table is filled with stubs first and then given its real functions; the other order would
  // wipe them out. A slot without a SET stays a stub, which logs its number and answers E_NOTIMPL.
  FILL(g_response_vt);
  SET(g_response_vt, get_Content, response_get_content);
  SET(g_response_vt, put_Content, response_put_content);
  SET(g_response_vt, get_Headers, response_get_headers);
  SET(g_response_vt, get_StatusCode, response_get_status);
  SET(g_response_vt, put_StatusCode, response_put_status);
  SET(g_response_vt, get_ReasonPhrase, response_get_reason);
  SET(g_response_vt, put_ReasonPhrase, response_put_reason);

  FILL(g_response_headers_vt);
  SET(g_response_headers_vt, AppendHeader, response_headers_append);
  SET(g_response_headers_vt, Contains, response_headers_contains);
  SET(g_response_headers_vt, GetHeader, response_headers_get);

  FILL(g_request_vt);
  SET(g_request_vt, get_Uri, request_get_uri);
  SET(g_request_vt, get_Method, request_get_method);

  // The argument tables all work on the same Args struct, so one getter or setter can serve
  // several events, as GetDeferral does here and further down.
  FILL(g_resource_args_vt);
  SET(g_resource_args_vt, get_Request, args_get_request);
  SET(g_resource_args_vt, get_Response, args_get_response);
  SET(g_resource_args_vt, put_Response, args_put_response);
  SET(g_resource_args_vt, GetDeferral, args_get_deferral);
  SET(g_resource_args_vt, get_ResourceContext, args_get_context);

  FILL(g_message_args_vt);
  SET(g_message_args_vt, get_Source, args_get_source);
  SET(g_message_args_vt, get_WebMessageAsJson, args_get_json);
  SET(g_message_args_vt, TryGetWebMessageAsString, args_try_get_string);

  // Used for the page's own navigations and for those in frames; the event name stored in the
  // arguments tells them apart.
  FILL(g_navigation_args_vt);
  SET(g_navigation_args_vt, get_Uri, args_get_uri);
  SET(g_navigation_args_vt, get_IsUserInitiated, args_get_user_initiated);
  SET(g_navigation_args_vt, get_IsRedirected, args_get_false);
  SET(g_navigation_args_vt, get_Cancel, args_get_cancel);
  SET(g_navigation_args_vt, put_Cancel, args_put_cancel);
  SET(g_navigation_args_vt, get_NavigationId, args_get_navigation_id);

  FILL(g_completed_args_vt);
  SET(g_completed_args_vt, get_IsSuccess, args_get_is_success);
  SET(g_completed_args_vt, get_WebErrorStatus, args_get_web_error);
  SET(g_completed_args_vt, get_NavigationId, args_get_navigation_id);

  FILL(g_new_window_args_vt);
  SET(g_new_window_args_vt, get_Uri, args_get_uri);
  SET(g_new_window_args_vt, put_NewWindow, args_put_new_window);
  SET(g_new_window_args_vt, put_Handled, args_put_handled);
  SET(g_new_window_args_vt, get_Handled, args_get_handled);
  SET(g_new_window_args_vt, get_IsUserInitiated, args_get_user_initiated);
  SET(g_new_window_args_vt, GetDeferral, args_get_deferral);

  FILL(g_permission_args_vt);
  SET(g_permission_args_vt, get_Uri, args_get_uri);
  SET(g_permission_args_vt, get_PermissionKind, args_get_permission_kind);
  SET(g_permission_args_vt, get_IsUserInitiated, args_get_user_initiated);
  SET(g_permission_args_vt, get_State, args_get_state);
  SET(g_permission_args_vt, put_State, args_put_state);
  SET(g_permission_args_vt, GetDeferral, args_get_deferral);

  FILL(g_menu_item_vt);
  SET(g_menu_item_vt, get_Name, menu_item_get_name);
  SET(g_menu_item_vt, get_Label, menu_item_get_name);
  SET(g_menu_item_vt, get_CommandId, menu_item_get_command_id);
  SET(g_menu_item_vt, get_Kind, menu_item_get_kind);
  SET(g_menu_item_vt, get_IsEnabled, menu_item_get_true);

  FILL(g_menu_vt);
  SET(g_menu_vt, get_Count, menu_get_count);
  SET(g_menu_vt, GetValueAtIndex, menu_get_value);
  SET(g_menu_vt, RemoveValueAtIndex, menu_remove_value);
  SET(g_menu_vt, InsertValueAtIndex, menu_insert_value);

  FILL(g_menu_args_vt);
  SET(g_menu_args_vt, get_MenuItems, args_get_menu_items);
  SET(g_menu_args_vt, get_Location, args_get_location);
  SET(g_menu_args_vt, put_SelectedCommandId, args_put_selected_command);
  SET(g_menu_args_vt, get_SelectedCommandId, args_get_selected_command);
  SET(g_menu_args_vt, put_Handled, args_put_handled);
  SET(g_menu_args_vt, get_Handled, args_get_handled);
  SET(g_menu_args_vt, GetDeferral, args_get_deferral);

  FILL(g_deferral_vt);
  SET(g_deferral_vt, Complete, deferral_complete);

  // Every setting made with SETTING needs its line here; without it the property would answer as
  // not implemented.
  FILL(g_settings_vt);
  SET_SETTING(IsScriptEnabled);
  SET_SETTING(IsWebMessageEnabled);
  SET_SETTING(AreDefaultScriptDialogsEnabled);
  SET_SETTING(IsStatusBarEnabled);
  SET_SETTING(AreDevToolsEnabled);
  SET_SETTING(AreDefaultContextMenusEnabled);
  SET_SETTING(AreHostObjectsAllowed);
  SET_SETTING(IsZoomControlEnabled);
  SET_SETTING(IsBuiltInErrorPageEnabled);
  SET_SETTING(AreBrowserAcceleratorKeysEnabled);
  SET_SETTING(IsPasswordAutosaveEnabled);
  SET_SETTING(IsGeneralAutofillEnabled);

  // The largest table, holding the slots of all web view versions up to the eleventh. Its events
  // must be listed here as well, or the program could not register for them.
  FILL(g_webview_vt);
  SET(g_webview_vt, get_Settings, webview_get_settings);
  SET(g_webview_vt, get_Source, webview_get_source);
  SET(g_webview_vt, Navigate, webview_navigate);
  SET(g_webview_vt, AddScriptToExecuteOnDocumentCreated, webview_add_script);
  SET(g_webview_vt, RemoveScriptToExecuteOnDocumentCreated, webview_remove_script);
  SET(g_webview_vt, ExecuteScript, webview_execute_script);
  SET(g_webview_vt, Reload, webview_record_only);
  SET(g_webview_vt, Stop, webview_record_only);
  SET(g_webview_vt, PostWebMessageAsJson, webview_post_json);
  SET(g_webview_vt, PostWebMessageAsString, webview_post_string);
  SET(g_webview_vt, AddWebResourceRequestedFilter, webview_add_filter);
  SET(g_webview_vt, RemoveWebResourceRequestedFilter, webview_remove_filter);
  SET(g_webview_vt, get_DocumentTitle, webview_get_title);
  SET(g_webview_vt, AddHostObjectToScript, webview_add_host_object);
  SET(g_webview_vt, OpenDevToolsWindow, webview_open_dev_tools);
  SET(g_webview_vt, get_BrowserProcessId, webview_get_process_id);
  SET(g_webview_vt, get_Environment, webview_get_environment);
  SET_EVENT(g_webview_vt, NavigationStarting);
  SET_EVENT(g_webview_vt, ContentLoading);
  SET_EVENT(g_webview_vt, SourceChanged);
  SET_EVENT(g_webview_vt, HistoryChanged);
  SET_EVENT(g_webview_vt, NavigationCompleted);
  SET_EVENT(g_webview_vt, FrameNavigationStarting);
  SET_EVENT(g_webview_vt, FrameNavigationCompleted);
  SET_EVENT(g_webview_vt, ScriptDialogOpening);
  SET_EVENT(g_webview_vt, PermissionRequested);
  SET_EVENT(g_webview_vt, ProcessFailed);
  SET_EVENT(g_webview_vt, WebMessageReceived);
  SET_EVENT(g_webview_vt, NewWindowRequested);
  SET_EVENT(g_webview_vt, DocumentTitleChanged);
  SET_EVENT(g_webview_vt, ContainsFullScreenElementChanged);
  SET_EVENT(g_webview_vt, WebResourceRequested);
  SET_EVENT(g_webview_vt, WindowCloseRequested);
  SET_EVENT(g_webview_vt, WebResourceResponseReceived);
  SET_EVENT(g_webview_vt, DOMContentLoaded);
  SET_EVENT(g_webview_vt, ContextMenuRequested);

  // These slots belong to the first version of the controller interface, the only one besides
  // IUnknown that QueryInterface grants for it.
  FILL(g_controller_vt);
  SET(g_controller_vt, get_IsVisible, controller_get_visible);
  SET(g_controller_vt, put_IsVisible, controller_put_visible);
  SET(g_controller_vt, get_Bounds, controller_get_bounds);
  SET(g_controller_vt, put_Bounds, controller_put_bounds);
  SET(g_controller_vt, MoveFocus, controller_move_focus);
  SET(g_controller_vt, get_ParentWindow, controller_get_parent);
  SET(g_controller_vt, NotifyParentWindowPositionChanged, controller_notify_moved);
  SET(g_controller_vt, Close, controller_close);
  SET(g_controller_vt, get_CoreWebView2, controller_get_webview);
  SET_EVENT(g_controller_vt, ZoomFactorChanged);
  SET_EVENT(g_controller_vt, MoveFocusRequested);
  SET_EVENT(g_controller_vt, GotFocus);
  SET_EVENT(g_controller_vt, LostFocus);
  SET_EVENT(g_controller_vt, AcceleratorKeyPressed);

  // Covers only the first environment interface; a request for a later one is refused and logged
  // by obj_qi.
  FILL(g_environment_vt);
  SET(g_environment_vt, CreateCoreWebView2Controller, environment_create_controller);
  SET(g_environment_vt, CreateWebResourceResponse, environment_create_response);
  SET(g_environment_vt, get_BrowserVersionString, environment_get_version);
  SET_EVENT(g_environment_vt, NewBrowserVersionAvailable);
}

/* ---------------------------------------------------------------------------------------- */
/* The export and the DLL's life. */

typedef struct {
  // Holds a reference on the handler and the result already decided in the exported function, so a
  // failure reaches the program by the same path as success.
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler;
  HRESULT result;
} EnvironmentDone;

// On failure the handler gets the error and a NULL environment. On success g_env is set before
// Invoke, and the reference from obj_new is dropped afterwards, so the environment lives on only
// if the program kept it.
static void environment_done(void *arg) {
  EnvironmentDone *d = arg;
  Environment *env = NULL;
  if (SUCCEEDED(d->result)) {
    env = obj_new(sizeof *env, &g_environment_vt, "Environment", g_environment_iids, environment_destroy);
    g_env = env;
  }
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_Invoke(d->handler, d->result,
                                                                    (ICoreWebView2Environment *)env);
  if (env) obj_release(env);
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_Release(d->handler);
  free(d);
}

// Names the COM apartment of the calling thread for the log. The caller also uses the answer
// "none" to refuse a thread on which COM was not initialised.
static const char *apartment(void) {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  HRESULT hr = CoGetApartmentType(&type, &qualifier);
  if (hr == CO_E_NOTINITIALIZED) return "none";
  if (FAILED(hr)) return "unknown";
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "STA" : type == APTTYPE_MTA ? "MTA" : "other";
}

// The entry point. It opens the log, fixes the thread, checks the call and queues the completion.
// Errors found at once are returned directly; a failure to make the data folder goes to the
// handler while the call itself returns S_OK.
__declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder,
                                                IUnknown *environmentOptions,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *handler) {
  log_open();
  // The first caller's thread stays the right one for the life of the library. A call from another
  // thread is refused before it can change g_thread.
  if (g_thread && g_thread != GetCurrentThreadId()) {
    wrong_thread("CreateWebViewEnvironmentWithOptionsInternal");
    return RPC_E_WRONG_THREAD;
  }
  g_thread = GetCurrentThreadId();
  const char *apt = apartment();
  Buf b = rec("CreateWebViewEnvironmentWithOptionsInternal");
  b_printf(&b, ",\"checkRunningInstance\":%s,\"runtimeType\":%d,\"userDataFolder\":", json_bool(checkRunningInstance),
           runtimeType);
  b_jsonw(&b, userDataFolder);
  b_printf(&b, ",\"options\":%s,\"apartment\":\"%s\"", json_bool(environmentOptions != NULL), apt);
  rec_end(&b);
  if (!handler) return E_POINTER;
  if (!strcmp(apt, "none")) return CO_E_NOTINITIALIZED;
  // Must come before post_task, which needs the window to deliver anything.
  if (!make_message_window()) return HRESULT_FROM_WIN32(GetLastError());

  /* The runtime creates its user data folder and fails the creation when it cannot. */
  HRESULT result = S_OK;
  if (userDataFolder && *userDataFolder) {
    // Creates parent folders too. A folder that is already there counts as success, so the program
    // can start again on the same data.
    int err = SHCreateDirectoryExW(NULL, userDataFolder, NULL);
    if (err != ERROR_SUCCESS && err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS)
      result = HRESULT_FROM_WIN32(err);
  }
  EnvironmentDone *d = malloc(sizeof *d);
  if (!d) abort();
  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler_AddRef(handler);
  d->handler = handler;
  d->result = result;
  post_task(environment_done, d);
  return S_OK;
}

/* For the stand-in's own test: how many of its objects are alive. */
__declspec(dllexport) LONG VarnelStandinLiveObjects(void) { return g_live; }

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  // The lock and the vtables are ready before any exported function can be called. The log opens
  // later, on the first creation call, so a process that only loads the library writes no record.
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    InitializeCriticalSection(&g_log_lock);
    init_vtables();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Written before the log is closed. A liveObjects above zero means that references were still
    // held when the library went away.
    Buf b = rec("unloaded");
    b_printf(&b, ",\"liveObjects\":%ld", g_live);
    rec_end(&b);
    if (g_log != INVALID_HANDLE_VALUE) CloseHandle(g_log);
  }
  return TRUE;
}
