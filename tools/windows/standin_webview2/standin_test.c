/* The stand-in runtime's own test: a small host that loads the DLL as varnel.exe does, answers
 * its scenario the way the window must, and checks what the stand-in recorded, that it delivered
 * everything from the message loop and not inside the calls, and that every object it handed
 * out was released in the end.
 *
 *   standin_test.exe PATH\EmbeddedBrowserWebView.dll LOG_FILE */
#define COBJMACROS
#define CINTERFACE
#include <objbase.h>
#include <shlwapi.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "WebView2.h"

/* Drives the DLL through one whole host session and counts failed checks as it goes. wmain asks
   for the environment, whose completion asks for the controller, whose completion configures the
   web view, registers the event handlers and navigates. From then on the message loop delivers the
   events, until the window is destroyed and WM_QUIT ends the loop. Pointers and counters are
   file-level globals because a handler receives nothing but its two call arguments. After the loop
   the order is fixed: close and release the objects, check the live counts, then compare the log
   with the fragments that must and must not be in it. */
typedef HRESULT(STDMETHODCALLTYPE *CreateFn)(bool, int, PCWSTR, IUnknown *,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *);
/* Has no STDMETHODCALLTYPE, unlike CreateFn: the export uses the plain C convention, and on 32-bit
   x86 the two are not interchangeable. */
typedef LONG (*LiveFn)(void);

/* Only grows. A value other than zero makes wmain print the log and return 1. */
static int g_failures;
/* A failed check does not stop the test, so code that depends on the condition still needs its own
   guard. The message arguments are evaluated only on failure, and the do/while(0) lets the macro
   stand as one statement in an unbraced if. */
#define CHECK(cond, ...)                                     \
  do {                                                       \
    if (!(cond)) {                                           \
      g_failures++;                                          \
      fprintf(stderr, "FAILED %s:%d: ", __FILE__, __LINE__); \
      fprintf(stderr, __VA_ARGS__);                          \
      fputc('\n', stderr);                                   \
    }                                                        \
  } while (0)

/* One COM class for every handler: Invoke(This, a, b) forwards to a C function. The first
 * argument is an HRESULT for completion handlers and a sender for events. */
typedef HRESULT (*HandlerFn)(UINT_PTR a, void *b);
typedef struct Handler Handler;
/* COM callers reach methods by slot position, so the three IUnknown methods come first and Invoke
   fourth, in this order. UINT_PTR is wide enough for either an HRESULT or an interface pointer;
   completion handlers cast it back to HRESULT, since only its low 32 bits carry the result. */
typedef struct {
  HRESULT(STDMETHODCALLTYPE *QueryInterface)(Handler *, REFIID, void **);
  ULONG(STDMETHODCALLTYPE *AddRef)(Handler *);
  ULONG(STDMETHODCALLTYPE *Release)(Handler *);
  HRESULT(STDMETHODCALLTYPE *Invoke)(Handler *, UINT_PTR, void *);
} HandlerVtbl;
/* lpVtbl has to stay the first member: a COM interface pointer is the address of a vtable pointer,
   which is what allows a Handler to be cast to any of the handler interfaces. */
struct Handler {
  const HandlerVtbl *lpVtbl;
  LONG refs;
  HandlerFn fn;
};
static LONG g_handlers_alive;

/* Answers every interface id with the same object, since one vtable serves all the handler kinds.
   The pointer handed out carries a reference that the caller must release. */
static HRESULT STDMETHODCALLTYPE h_qi(Handler *h, REFIID riid, void **out) {
  (void)riid;
  *out = h;
  InterlockedIncrement(&h->refs);
  return S_OK;
}
static ULONG STDMETHODCALLTYPE h_addref(Handler *h) { return InterlockedIncrement(&h->refs); }
/* The count is kept in a local, so the return value does not touch the object after it has been
   freed. */
static ULONG STDMETHODCALLTYPE h_release(Handler *h) {
  LONG n = InterlockedDecrement(&h->refs);
  if (n == 0) {
    free(h);
    InterlockedDecrement(&g_handlers_alive);
  }
  return n;
}
static HRESULT STDMETHODCALLTYPE h_invoke(Handler *h, UINT_PTR a, void *b) { return h->fn(a, b); }
static const HandlerVtbl g_handler_vt = {h_qi, h_addref, h_release, h_invoke};

static void *handler(HandlerFn fn) {
  Handler *h = calloc(1, sizeof *h);
  h->lpVtbl = &g_handler_vt;
  h->refs = 1;
  h->fn = fn;
  InterlockedIncrement(&g_handlers_alive);
  return h;
}

static HWND g_window;
/* True only around the calls that promise a later completion: creating the environment, creating
   the controller and adding the script. A completion that finds it true was run from inside the
   call and is counted in g_async_violations. */
static bool g_inside_call;
static int g_async_violations;
/* The host holds one reference to each of these three objects and releases it at the end of wmain.
   The environment is kept because on_resource needs it to build responses. */
static ICoreWebView2Environment *g_env;
static ICoreWebView2Controller *g_controller;
static ICoreWebView2 *g_webview;
static int g_scripts_done;

static bool starts_with(LPCWSTR s, LPCWSTR prefix) { return s && !wcsncmp(s, prefix, wcslen(prefix)); }

/* Answers each request with the same small HTML page, whatever the path, so the script asset gets
   status 200 and this body too. Paths with /reports/ take the longer route through a deferral. */
static HRESULT on_resource(UINT_PTR sender, void *p) {
  (void)sender;
  ICoreWebView2WebResourceRequestedEventArgs *args = p;
  ICoreWebView2WebResourceRequest *request = NULL;
  LPWSTR uri = NULL;
  ICoreWebView2WebResourceRequestedEventArgs_get_Request(args, &request);
  ICoreWebView2WebResourceRequest_get_Uri(request, &uri);
  static const char body[] = "<!doctype html><title>stand-in</title>";
  /* The length leaves out the terminating zero: 38 bytes. One more byte would become part of the
     body and change the encoded body that the log is checked for. */
  IStream *stream = SHCreateMemStream((const BYTE *)body, sizeof body - 1);
  ICoreWebView2WebResourceResponse *response = NULL;
  HRESULT hr = ICoreWebView2Environment_CreateWebResourceResponse(
      g_env, stream, 200, L"OK", L"Content-Type: text/html; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n",
      &response);
  CHECK(hr == S_OK, "CreateWebResourceResponse 0x%08lx", hr);
  /* One answer through the response's header collection and a deferral, as a slow answer would. */
  if (wcsstr(uri, L"/reports/")) {
    ICoreWebView2HttpResponseHeaders *headers = NULL;
    ICoreWebView2WebResourceResponse_get_Headers(response, &headers);
    /* Appended after the two headers given at creation, so it has to come third in the logged
       list. */
    ICoreWebView2HttpResponseHeaders_AppendHeader(headers, L"Referrer-Policy", L"no-referrer");
    BOOL has = FALSE;
    /* The header was created as Content-Type and is asked for in lower case. has starts as FALSE,
       so a call that writes nothing fails the check. */
    ICoreWebView2HttpResponseHeaders_Contains(headers, L"content-type", &has);
    CHECK(has, "Contains ignores case");
    ICoreWebView2HttpResponseHeaders_Release(headers);
    ICoreWebView2Deferral *deferral = NULL;
    ICoreWebView2WebResourceRequestedEventArgs_GetDeferral(args, &deferral);
    ICoreWebView2WebResourceRequestedEventArgs_put_Response(args, response);
    ICoreWebView2Deferral_Complete(deferral);
    ICoreWebView2Deferral_Release(deferral);
  } else {
    ICoreWebView2WebResourceRequestedEventArgs_put_Response(args, response);
  }
  ICoreWebView2WebResourceResponse_Release(response);
  IStream_Release(stream);
  CoTaskMemFree(uri);
  ICoreWebView2WebResourceRequest_Release(request);
  return S_OK;
}

static HRESULT on_navigation(UINT_PTR sender, void *p) {
  (void)sender;
  ICoreWebView2NavigationStartingEventArgs *args = p;
  LPWSTR uri = NULL;
  ICoreWebView2NavigationStartingEventArgs_get_Uri(args, &uri);
  if (!starts_with(uri, L"https://app.varnel.example/"))
    ICoreWebView2NavigationStartingEventArgs_put_Cancel(args, TRUE);
  CoTaskMemFree(uri);
  return S_OK;
}

static HRESULT on_message(UINT_PTR sender, void *p) {
  (void)sender;
  ICoreWebView2WebMessageReceivedEventArgs *args = p;
  LPWSTR source = NULL, json = NULL;
  ICoreWebView2WebMessageReceivedEventArgs_get_Source(args, &source);
  ICoreWebView2WebMessageReceivedEventArgs_get_WebMessageAsJson(args, &json);
  int id = 0;
  /* The sender's address is checked before the content is used. swscanf matches from the first
     character, so the id must be the first key: {"id":101 gives 101 and the reply
     {"id":101,"ok":null}. A message that fails a test gets no reply, which is what the log must
     show for ids 103 and 104. */
  if (starts_with(source, L"https://app.varnel.example/") && swscanf(json, L"{\"id\":%d", &id) == 1 &&
      wcsstr(json, L"}")) {
    WCHAR answer[64];
    /* The longest int takes 11 characters, so the reply needs at most 28 and the terminating zero
       always fits in 64. */
    _snwprintf(answer, 64, L"{\"id\":%d,\"ok\":null}", id);
    ICoreWebView2_PostWebMessageAsJson(g_webview, answer);
  }
  CoTaskMemFree(source);
  CoTaskMemFree(json);
  return S_OK;
}

/* Marking the request handled tells the runtime that the host has dealt with it, so no window is
   opened for it. */
static HRESULT on_new_window(UINT_PTR sender, void *p) {
  (void)sender;
  ICoreWebView2NewWindowRequestedEventArgs_put_Handled((ICoreWebView2NewWindowRequestedEventArgs *)p, TRUE);
  return S_OK;
}

static HRESULT on_permission(UINT_PTR sender, void *p) {
  (void)sender;
  ICoreWebView2PermissionRequestedEventArgs *args = p;
  ICoreWebView2Deferral *deferral = NULL;
  ICoreWebView2PermissionRequestedEventArgs_GetDeferral(args, &deferral);
  /* The state is set before Complete, which makes the decision final. The second Complete has to
     fail, so a completed deferral stays usable as an object until it is released but cannot decide
     again. */
  ICoreWebView2PermissionRequestedEventArgs_put_State(args, COREWEBVIEW2_PERMISSION_STATE_DENY);
  ICoreWebView2Deferral_Complete(deferral);
  CHECK(ICoreWebView2Deferral_Complete(deferral) != S_OK, "a deferral completes once");
  ICoreWebView2Deferral_Release(deferral);
  return S_OK;
}

/* Cuts the offered menu down to cut, copy and paste. It neither marks the event handled nor
   selects a command, so the log must show handled as false and a command id of -1. */
static HRESULT on_context_menu(UINT_PTR sender, void *p) {
  (void)sender;
  ICoreWebView2ContextMenuItemCollection *items = NULL;
  ICoreWebView2ContextMenuRequestedEventArgs_get_MenuItems((ICoreWebView2ContextMenuRequestedEventArgs *)p, &items);
  UINT32 count = 0;
  ICoreWebView2ContextMenuItemCollection_get_Count(items, &count);
  CHECK(count == 10, "the whole menu offered: %u", count);
  /* Goes from the last index to the first because a removal shifts the later items down; the
     indexes still to be visited stay valid. With 10 items i runs from 9 to 0, and with none the
     body is never entered, although i is unsigned. */
  for (UINT32 i = count; i-- > 0;) {
    ICoreWebView2ContextMenuItem *item = NULL;
    LPWSTR name = NULL;
    ICoreWebView2ContextMenuItemCollection_GetValueAtIndex(items, i, &item);
    ICoreWebView2ContextMenuItem_get_Name(item, &name);
    /* wcscmp returns zero on a match, so the condition holds only when the name differs from all
       three. */
    if (wcscmp(name, L"cut") && wcscmp(name, L"copy") && wcscmp(name, L"paste"))
      ICoreWebView2ContextMenuItemCollection_RemoveValueAtIndex(items, i);
    CoTaskMemFree(name);
    ICoreWebView2ContextMenuItem_Release(item);
  }
  /* Three items are left at indexes 0 to 2, so 3 is the first index past the end. */
  CHECK(ICoreWebView2ContextMenuItemCollection_RemoveValueAtIndex(items, 3) == E_INVALIDARG, "index past the end");
  ICoreWebView2ContextMenuItemCollection_Release(items);
  return S_OK;
}

/* The id is only tested for being present. It is lent for the length of the call, so it is not
   freed here. */
static HRESULT on_script_added(UINT_PTR hr, void *id) {
  if (g_inside_call) g_async_violations++;
  CHECK((HRESULT)hr == S_OK && id, "script added");
  g_scripts_done++;
  return S_OK;
}

static void add(HRESULT(STDMETHODCALLTYPE *add_fn)(ICoreWebView2 *, void *, EventRegistrationToken *), HandlerFn fn) {
  EventRegistrationToken token;
  Handler *h = handler(fn);
  CHECK(add_fn(g_webview, h, &token) == S_OK, "add_ handler");
  h_release(h);
}
/* Takes the add_ method out of the vtable by name and casts it so that the handler parameter is a
   plain pointer. This fits the methods of the base interface; the context menu event belongs to a
   later one and is registered separately in on_controller. */
#define ADD(NAME, FN)                                                                                                 \
  add((HRESULT(STDMETHODCALLTYPE *)(ICoreWebView2 *, void *, EventRegistrationToken *))g_webview->lpVtbl->add_##NAME, \
      FN)

static HRESULT on_controller(UINT_PTR hr, void *p) {
  if (g_inside_call) g_async_violations++;
  CHECK((HRESULT)hr == S_OK && p, "controller created: 0x%08lx", (unsigned long)hr);
  if (!p) return E_FAIL;
  /* The completion lends its pointer only for the length of the call, so the host takes a
     reference of its own before keeping it. */
  g_controller = p;
  ICoreWebView2Controller_AddRef(g_controller);
  CHECK(ICoreWebView2Controller_get_CoreWebView2(g_controller, &g_webview) == S_OK, "get_CoreWebView2");
  RECT r = {0, 0, 800, 600};
  ICoreWebView2Controller_put_Bounds(g_controller, r);
  ICoreWebView2Controller_put_IsVisible(g_controller, TRUE);

  ICoreWebView2Settings *settings = NULL;
  ICoreWebView2Settings4 *settings4 = NULL;
  CHECK(ICoreWebView2_get_Settings(g_webview, &settings) == S_OK, "get_Settings");
  CHECK(ICoreWebView2Settings_QueryInterface(settings, &IID_ICoreWebView2Settings4, (void **)&settings4) == S_OK,
        "Settings4");
  ICoreWebView2Settings_put_AreDevToolsEnabled(settings, FALSE);
  ICoreWebView2Settings_put_AreDefaultContextMenusEnabled(settings, FALSE);
  ICoreWebView2Settings4_put_IsGeneralAutofillEnabled(settings4, FALSE);
  /* Starts as TRUE so that a getter that writes nothing fails the check. The FALSE was written
     through the base interface and is read through Settings4. */
  BOOL value = TRUE;
  ICoreWebView2Settings4_get_AreDevToolsEnabled(settings4, &value);
  CHECK(!value, "a setting reads back through another interface of the same object");
  ICoreWebView2Settings4_Release(settings4);
  ICoreWebView2Settings_Release(settings);

  /* The newer web view interfaces share its vtable; ones past _11 are refused. */
  ICoreWebView2_11 *webview11 = NULL;
  void *webview12 = NULL;
  CHECK(ICoreWebView2_QueryInterface(g_webview, &IID_ICoreWebView2_11, (void **)&webview11) == S_OK,
        "ICoreWebView2_11");
  /* The failed check above does not return, so the pointer still has to be tested. */
  if (webview11) {
    EventRegistrationToken token;
    Handler *menu = handler(on_context_menu);
    ICoreWebView2_11_add_ContextMenuRequested(webview11, (ICoreWebView2ContextMenuRequestedEventHandler *)menu, &token);
    h_release(menu);
    ICoreWebView2_11_Release(webview11);
  }
  /* A refused query must also leave the output pointer null, not just return an error. */
  CHECK(ICoreWebView2_QueryInterface(g_webview, &IID_ICoreWebView2_12, &webview12) == E_NOINTERFACE && !webview12,
        "ICoreWebView2_12 refused");
  CHECK(ICoreWebView2_QueryInterface(g_webview, &IID_ICoreWebView2Controller, &webview12) == E_NOINTERFACE,
        "a foreign interface refused");

  Handler *script = handler(on_script_added);
  g_inside_call = true;
  ICoreWebView2_AddScriptToExecuteOnDocumentCreated(
      g_webview, L"if (window === window.top) { /* x */ }",
      (ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *)script);
  g_inside_call = false;
  h_release(script);
  /* The filter and the handlers come before Navigate, because the first navigation raises
     NavigationStarting and a request for the page itself. The trailing star covers every path on
     the origin. */
  ICoreWebView2_AddWebResourceRequestedFilter(g_webview, L"https://app.varnel.example/*",
                                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  ADD(WebResourceRequested, on_resource);
  ADD(NavigationStarting, on_navigation);
  ADD(FrameNavigationStarting, on_navigation);
  ADD(WebMessageReceived, on_message);
  ADD(NewWindowRequested, on_new_window);
  ADD(PermissionRequested, on_permission);
  CHECK(ICoreWebView2_Navigate(g_webview, L"https://app.varnel.example/") == S_OK, "Navigate");
  return S_OK;
}

/* Runs from the message loop as the first completion and starts the second step. g_window already
   exists by then, since wmain creates it before asking for the environment. */
static HRESULT on_environment(UINT_PTR hr, void *p) {
  if (g_inside_call) g_async_violations++;
  CHECK((HRESULT)hr == S_OK && p, "environment created: 0x%08lx", (unsigned long)hr);
  if (!p) return E_FAIL;
  g_env = p;
  ICoreWebView2Environment_AddRef(g_env);
  LPWSTR version = NULL;
  ICoreWebView2Environment_get_BrowserVersionString(g_env, &version);
  CHECK(version && !wcscmp(version, L"130.0.2903.40"), "version");
  CoTaskMemFree(version);
  Handler *h = handler(on_controller);
  g_inside_call = true;
  HRESULT created = ICoreWebView2Environment_CreateCoreWebView2Controller(
      g_env, g_window, (ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *)h);
  g_inside_call = false;
  CHECK(created == S_OK, "CreateCoreWebView2Controller 0x%08lx", (unsigned long)created);
  h_release(h);
  return S_OK;
}

static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

/* Returns the whole file as a string that the caller frees, or null when it cannot be opened. The
   buffer is zeroed and one byte longer than the file, so strstr finds an end even when the file is
   empty. */
static char *read_file(LPCWSTR path) {
  FILE *f = _wfopen(path, L"rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  char *s = calloc(n + 1, 1);
  fread(s, 1, n, f);
  fclose(f);
  return s;
}

int wmain(int argc, wchar_t **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: standin_test DLL LOG\n");
    return 2;
  }
  /* A log left by an earlier run could satisfy the checks, so it is deleted first. Both variables
     are set before the DLL is loaded, so that code reading them at load time sees them as well. */
  DeleteFileW(argv[2]);
  SetEnvironmentVariableW(L"VARNEL_STANDIN_LOG", argv[2]);
  SetEnvironmentVariableW(L"VARNEL_STANDIN_ASSET", L"/assets/app.js");
  /* The log must report this thread as STA. In such an apartment the completions can be delivered
     through this thread's message loop. */
  CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);

  /* With this flag Windows looks for the DLL's own dependencies in the DLL's directory. It is
     defined only for a full path, so the first argument should be one. */
  HMODULE dll = LoadLibraryExW(argv[1], NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  CHECK(dll != NULL, "LoadLibraryExW: %lu", GetLastError());
  if (!dll) return 1;
  CreateFn create = (CreateFn)(void (*)(void))GetProcAddress(dll, "CreateWebViewEnvironmentWithOptionsInternal");
  LiveFn live = (LiveFn)(void (*)(void))GetProcAddress(dll, "VarnelStandinLiveObjects");
  CHECK(create && live, "exports");
  if (!create || !live) return 1;

  WNDCLASSW wc = {0};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(NULL);
  wc.lpszClassName = L"StandinTestWindow";
  RegisterClassW(&wc);
  g_window = CreateWindowExW(0, wc.lpszClassName, L"stand-in test", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, NULL, NULL,
                             wc.hInstance, NULL);
  CHECK(g_window != NULL, "CreateWindowExW: %lu (a display or wine's null driver is needed)", GetLastError());
  if (!g_window) return 1;

  WCHAR udf[MAX_PATH];
  GetTempPathW(MAX_PATH, udf);
  wcscat(udf, L"standin-test-udf");
  /* Removes a folder left by an earlier run, so that its existence after the call shows that the
     call made it. RemoveDirectoryW removes only empty folders. */
  RemoveDirectoryW(udf);
  Handler *h = handler(on_environment);
  g_inside_call = true;
  /* The first two arguments come back in the log as checkRunningInstance true and runtimeType 0. */
  HRESULT hr = create(true, 0, udf, NULL, (ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler *)h);
  g_inside_call = false;
  CHECK(hr == S_OK, "create 0x%08lx", (unsigned long)hr);
  h_release(h);
  /* Tested before any message is dispatched, so the folder has to be there when the call returns,
     not when the completion arrives. */
  CHECK(GetFileAttributesW(udf) != INVALID_FILE_ATTRIBUTES, "the user data folder was created");
  RemoveDirectoryW(udf);

  /* Until the stand-in closes the window; a stand-in that never does fails ctest's timeout. */
  MSG msg;
  /* GetMessageW returns 0 for WM_QUIT and -1 on an error, and either one ends the loop. */
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CHECK(g_controller != NULL, "the window closed before the controller came");
  CHECK(g_async_violations == 0, "%d completions ran inside the call", g_async_violations);
  CHECK(g_scripts_done == 1, "script completion delivered");
  /* Close comes before the releases, while the controller is still held, and before the log is
     read, since the log must contain Controller.Close. */
  if (g_controller) ICoreWebView2Controller_Close(g_controller);
  if (g_webview) ICoreWebView2_Release(g_webview);
  if (g_controller) ICoreWebView2Controller_Release(g_controller);
  if (g_env) ICoreWebView2Environment_Release(g_env);
  /* The count means something only after the host's last release above, and the DLL must still be
     loaded for the call. */
  CHECK(live() == 0, "%ld stand-in objects still alive", live());
  CHECK(g_handlers_alive == 0, "%ld handlers still held", g_handlers_alive);

  char *log = read_file(argv[2]);
  CHECK(log != NULL, "no log");
  if (!log) return 1;
  /* Each entry is looked for anywhere in the log, so the order of the lines is not checked.
     Entries are fragments, which leaves out fields that the test does not pin down. Neighbouring
     literals without a comma between them form one entry. */
  static const char *const expected[] = {
      "{\"call\":\"CreateWebViewEnvironmentWithOptionsInternal\",\"checkRunningInstance\":true,\"runtimeType\":0,",
      "\"apartment\":\"STA\"",
      "{\"call\":\"CreateCoreWebView2Controller\",",
      "\"isWindow\":true,\"windowThreadIsCaller\":true}",
      "{\"call\":\"setting\",\"name\":\"AreDevToolsEnabled\",\"value\":false}",
      "{\"call\":\"AddScriptToExecuteOnDocumentCreated\",\"script\":\"if (window === window.top) { /* x */ }\"",
      "{\"call\":\"AddWebResourceRequestedFilter\",\"uri\":\"https://app.varnel.example/*\",\"context\":0}",
      "{\"call\":\"Navigate\",\"uri\":\"https://app.varnel.example/\"}",
      "{\"call\":\"decision\",\"event\":\"NavigationStarting\",\"uri\":\"https://app.varnel.example/"
      "\",\"userInitiated\":false,\"cancel\":false}",
      "{\"call\":\"decision\",\"event\":\"WebResourceRequested\",\"uri\":\"https://app.varnel.example/\",\"context\":1,"
      "\"response\":{\"status\":200,\"reason\":\"OK\",\"headers\":[\"Content-Type: text/html; charset=utf-8\","
      "\"X-Content-Type-Options: nosniff\"],\"body\":\"PCFkb2N0eXBlIGh0bWw+PHRpdGxlPnN0YW5kLWluPC90aXRsZT4=\"}}",
      "\"uri\":\"https://app.varnel.example/assets/app.js\",\"context\":6,\"response\":{\"status\":200",
      "{\"call\":\"Deferral.Complete\",\"event\":\"WebResourceRequested\"}",
      "\"uri\":\"https://app.varnel.example/reports/"
      "by-month\",\"context\":1,\"response\":{\"status\":200,\"reason\":\"OK\","
      "\"headers\":[\"Content-Type: text/html; charset=utf-8\",\"X-Content-Type-Options: nosniff\",\"Referrer-Policy: "
      "no-referrer\"]",
      "{\"call\":\"PostWebMessageAsJson\",\"message\":\"{\\\"id\\\":101,\\\"ok\\\":null}\"}",
      "{\"call\":\"PostWebMessageAsJson\",\"message\":\"{\\\"id\\\":102,\\\"ok\\\":null}\"}",
      "\"event\":\"NavigationStarting\",\"uri\":\"https://example.com/help\",\"userInitiated\":true,\"cancel\":true}",
      "\"event\":\"FrameNavigationStarting\",\"uri\":\"https://evil.example/"
      "frame\",\"userInitiated\":false,\"cancel\":true}",
      "\"event\":\"NewWindowRequested\",\"uri\":\"https://example.org/x\",\"userInitiated\":true,\"handled\":true}",
      "\"event\":\"PermissionRequested\",\"uri\":\"https://app.varnel.example/\",\"permission\":3,\"state\":\"deny\"}",
      "\"event\":\"ContextMenuRequested\",\"uri\":\"https://app.varnel.example/\",\"handled\":false,"
      "\"selectedCommandId\":-1,\"items\":[\"cut\",\"copy\",\"paste\"]}",
      "{\"call\":\"scenario_end\",\"answered\":true,\"openEvents\":0}",
      "\"AreDevToolsEnabled\":false,\"AreDefaultContextMenusEnabled\":false,",
      "\"IsPasswordAutosaveEnabled\":false,\"IsGeneralAutofillEnabled\":false}",
      "{\"call\":\"Controller.Close\"}",
  };
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++)
    CHECK(strstr(log, expected[i]) != NULL, "not in the log: %s", expected[i]);
  /* No answer to either foreign source, nothing on a wrong thread, no request outside the filter. */
  static const char *const absent[] = {"\"message\":\"{\\\"id\\\":103",
                                       "\"message\":\"{\\\"id\\\":104",
                                       "\"wrong_thread\"",
                                       "\"overreleased\"",
                                       "\"not_filtered\"",
                                       "\"deferral_dropped\""};
  for (size_t i = 0; i < sizeof absent / sizeof absent[0]; i++)
    CHECK(strstr(log, absent[i]) == NULL, "in the log but must not be: %s", absent[i]);
  if (g_failures) fprintf(stderr, "--- the stand-in's log:\n%s\n", log);
  free(log);
  /* Comes after the last call into the DLL, because live and the vtables of its objects point into
     its code. */
  FreeLibrary(dll);
  CoUninitialize();
  printf("%s (%d failures)\n", g_failures ? "FAILED" : "passed", g_failures);
  return g_failures ? 1 : 0;
}
