/*
 * Hosts the program's page in one Win32 window through WebView2 and answers the page's messages
 * from two tables, commands and shell facilities. run_win_shell builds a WinShell on its stack,
 * makes the window, then asks for the WebView2 environment, controller and view in a chain of
 * callbacks that needs the message loop to run. start_page registers the scripts and handlers
 * before the first navigation. Work for later or from other threads comes back as a kRunTask
 * message to window_proc. Closing, failing and restarting all end in WM_DESTROY, which stops the
 * loop; run_win_shell then tears down and reports the result.
 */
#include "host/shell_win.h"

#include <shlwapi.h>
#include <shobjidl.h>
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "bridge/secret_text.h"
#include "bridge/wide_text_win.h"
#include "host/facilities.h"
#include "host/webview2_rules.h"
#include "storage/durable_file.h"
#include "update/update_facilities.h"

namespace varnel {
namespace {

// --- COM plumbing --------------------------------------------------------------------------------

// An owned reference to a COM object.
template <class T>
class ComRef {
 public:
  // ComRef owns at most one reference. Copying adds one, moving takes the other's and leaves it
  // null, and the destructor gives it back, so lambdas can capture a ComRef by value to keep an
  // object alive.
  ComRef() = default;
  ComRef(const ComRef& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  // Taking the argument by value covers both copy and move assignment. The old pointer leaves in
  // `other` and is released when that parameter is destroyed, so assigning a reference to itself
  // also keeps the count right.
  ComRef& operator=(ComRef other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComRef() { reset(); }
  // Takes a reference the caller already holds (a new object, or an [out] parameter's).
  static ComRef adopt(T* p) {
    ComRef r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own (an [in] parameter's).
  static ComRef share(T* p) {
    if (p != nullptr) p->AddRef();
    return adopt(p);
  }
  void reset() {
    // The member is nulled before Release runs, so code reached from the object's destruction
    // already sees an empty reference and cannot release it twice.
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  // For [out] parameters. The held reference is dropped first, since the callee overwrites the
  // pointer without releasing what was there.
  T** put() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Asks the object for another interface. The result is empty when this reference is empty or the
  // object lacks the interface, so callers test the returned ComRef and never see an HRESULT.
  template <class U>
  ComRef<U> query(const IID& iid) const {
    ComRef<U> out;
    if (p_ != nullptr && FAILED(p_->QueryInterface(iid, reinterpret_cast<void**>(out.put())))) out.reset();
    return out;
  }

 private:
  T* p_ = nullptr;
};

// One small COM class per handler interface: WebView2 calls Invoke, which runs `body`.
template <class Interface, class... Args>
class Handler final : public Interface {
 public:
  // The IID is kept by reference, so it must outlive the handler; the callers here pass the global
  // IID_ constants.
  Handler(const IID& iid, std::function<HRESULT(Args...)> body) : iid_(iid), body_(std::move(body)) {}
  // Answers only for IUnknown and the one handler interface. Success hands out a new reference,
  // hence the AddRef; for anything else the out pointer is nulled, as COM requires.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied to a local because `this` may be gone by the time it is returned. With 2
    // references the call returns 1 and the object lives; with 1 it returns 0 after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  // Private, so a handler can only live on the heap and end through Release.
  ~Handler() = default;
  // Starts at 1 for the creator's own reference, which handler() passes to ComRef::adopt without
  // another AddRef. Starting at 0 would let the first Release wrap the count and leak the object.
  std::atomic<ULONG> refs_{1};
  const IID& iid_;
  std::function<HRESULT(Args...)> body_;
};

// type_identity_t keeps the compiler from deducing Args from the body, which would fail for a
// lambda. Callers therefore spell out the Invoke parameter types, and the lambda converts to the
// matching std::function. When the result is used as a temporary with .get(), the registration
// must have taken its own reference by the end of the statement.
template <class Interface, class... Args>
ComRef<Interface> handler(const IID& iid, std::type_identity_t<std::function<HRESULT(Args...)>> body) {
  return ComRef<Interface>::adopt(new Handler<Interface, Args...>(iid, std::move(body)));
}

// A string WebView2 hands out (CoTaskMemAlloc'd), as UTF-8; the original is freed.
std::string take_string(LPWSTR text) {
  if (text == nullptr) return {};
  // Text that cannot be converted becomes an empty string, the same result as a null pointer, so
  // callers cannot tell the two apart.
  std::string out = from_wide(text).value_or("");
  CoTaskMemFree(text);
  return out;
}

// Returns an empty string when the conversion fails. In calls such as wide(x).c_str() the buffer
// lives only to the end of the full expression, so the pointer must not be stored.
std::wstring wide(std::string_view text) { return to_wide(text).value_or(L""); }

// --- the shell's state ---------------------------------------------------------------------------

constexpr UINT kRunTask = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"VarnelWindow";

// The hooks are a global because desktop_open_url and the navigation handlers have no WinShell to
// read them from. Each of the public functions below overwrites them on entry.
TestHooks g_hooks;

// The one way out to the desktop's browser, used by navigation, new windows, the shared facilities
// and the updater. With a url_log set, the address is only recorded and nothing is opened.
bool desktop_open_url(std::string_view url) {
  if (g_hooks.url_log) return append_test_log(*g_hooks.url_log, url);
  return open_external_url(url);
}

// Does nothing unless tests set a dialog log. The replace handler matters: with the default one,
// dump throws on invalid UTF-8, and the logged text can come from the page.
void log_dialog(const Json& entry) {
  if (g_hooks.dialog_log) {
    append_test_log(*g_hooks.dialog_log, entry.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// A call read from the page but not answered yet; the id goes back with the answer so that the
// page can match the two.
struct PendingMessage {
  std::int64_t id;
  PageMessage call;
};

// Everything the callbacks share. Handlers and tasks hold a plain reference to it, so it must
// outlive the message loop, and the context, table and storage it refers to must outlive it in
// turn.
struct WinShell {
  WinShell(const AppContext& c, const CommandTable& t, StorageState& s) : context(c), table(t), storage(s) {}
  const AppContext& context;
  const CommandTable& table;
  StorageState& storage;
  FacilityTable facilities;
  // Null until create_window has returned and again from WM_DESTROY on. Callbacks test it to learn
  // whether there is still a window to work for.
  HWND window = nullptr;
  ComRef<ICoreWebView2Environment> environment;
  ComRef<ICoreWebView2Controller> controller;
  ComRef<ICoreWebView2> view;
  // What run_win_shell returns if nothing failed; only the restart facility changes it.
  ShellEnd end = ShellEnd::closed;
  std::optional<std::string> failure;  // the window could not be made
  // True while on_web_message is draining `waiting`; a nested call then only queues its message.
  bool dispatching = false;
  std::deque<PendingMessage> waiting;
  std::shared_ptr<UpdateService> updates;
  // Cleared when the window is gone: answers and tasks still queued then are dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The heap record that travels in a kRunTask message's LPARAM. It shares ownership of the flag, so
// the flag can be read whatever has happened to the WinShell.
struct PostedTask {
  std::shared_ptr<bool> alive;
  std::function<void()> task;
};

// Runs `task` on the window's thread once its loop is idle, unless the window has gone by then.
void post_to_window(WinShell& shell, std::function<void()> task) {
  auto* posted = new PostedTask{shell.alive, std::move(task)};
  // A successful post passes ownership to window_proc, which frees the record. With no window, or
  // when the post fails, nobody else will receive it, so it is deleted here and the task never
  // runs.
  if (shell.window == nullptr || !PostMessageW(shell.window, kRunTask, 0, reinterpret_cast<LPARAM>(posted))) {
    delete posted;
  }
}

// Ends the run with an error. The first sentence is kept, because later failures are often
// consequences of it. DestroyWindow sends WM_DESTROY at once, which nulls the window and posts the
// quit message, so a second call finds no window to destroy.
void fail_window(WinShell& shell, const std::string& sentence) {
  if (!shell.failure) shell.failure = sentence;
  if (shell.window != nullptr) DestroyWindow(shell.window);
}

// --- answers -------------------------------------------------------------------------------------

void post_answer(WinShell& shell, std::int64_t id, const CommandOutcome& outcome) {
  // Drops the answer when the loop has ended or the view was never made or is already released.
  if (!*shell.alive || !shell.view) return;
  std::string answer = web_message_answer(id, outcome);
  std::wstring text = wide(answer);
  shell.view->PostWebMessageAsJson(text.c_str());
  // The answer may carry a secret the page asked for; none stays behind in this process.
  sodium_memzero(answer.data(), answer.size());
  SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
}

// Makes the callback that answers one message, which may be called long after the message was
// handled. The WinShell is held as a plain pointer and touched only once the weak flag proves to
// exist and to be true; without that check a late answer would reach a destroyed object.
Responder responder_for(WinShell& shell, std::int64_t id) {
  std::weak_ptr<bool> alive = shell.alive;
  WinShell* target = &shell;
  return [alive, target, id](const CommandOutcome& outcome) {
    const auto living = alive.lock();
    if (living && *living) post_answer(*target, id, outcome);
  };
}

// --- file dialogs --------------------------------------------------------------------------------

std::optional<std::string> show_file_dialog(WinShell& shell, bool save, const FileDialogOptions& options) {
  // Shows the dialog modally and returns the chosen path in UTF-8. Cancelling and any COM failure
  // both give nullopt, so the page sees null in either case.
  ComRef<IFileDialog> dialog;
  const HRESULT made = CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                        CLSCTX_INPROC_SERVER, IID_IFileDialog, reinterpret_cast<void**>(dialog.put()));
  if (FAILED(made)) return std::nullopt;
  // The dialog's own default options are read first and added to, as SetOptions replaces the whole
  // set.
  FILEOPENDIALOGOPTIONS flags = 0;
  dialog->GetOptions(&flags);
  // FORCEFILESYSTEM limits the choice to items that have a real path, which SIGDN_FILESYSPATH
  // below depends on. NOCHANGEDIR keeps browsing from changing the process's current directory,
  // which relative paths are resolved against.
  flags |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (save) flags |= FOS_OVERWRITEPROMPT;
  if (!save && options.directory) flags |= FOS_PICKFOLDERS;
  if (!save && !options.directory) flags |= FOS_FILEMUSTEXIST;
  dialog->SetOptions(flags);
  dialog->SetTitle(wide(options.title).c_str());

  const auto types = dialog_file_types(options.filters);
  // The filter table stores raw pointers into these strings, so both vectors are filled completely
  // before the table is built. Taking c_str() while still pushing could leave dangling pointers
  // when a vector reallocates and moves its short strings.
  std::vector<std::wstring> names;
  std::vector<std::wstring> specs;
  for (const auto& type : types) {
    names.push_back(wide(type.name));
    specs.push_back(wide(type.spec));
  }
  std::vector<COMDLG_FILTERSPEC> table;
  for (std::size_t i = 0; i < types.size(); ++i) table.push_back({names[i].c_str(), specs[i].c_str()});
  // A folder picker does not accept file types, so the filters are left out for it.
  if (!table.empty() && !options.directory) dialog->SetFileTypes(static_cast<UINT>(table.size()), table.data());

  const DialogStart start = dialog_start(options.default_path);
  if (start.folder) {
    ComRef<IShellItem> folder;
    std::error_code ec;
    // The shell's name parser needs a full path, so a relative start folder is resolved against
    // the current directory. If that fails, or the folder does not exist, the dialog still opens,
    // just at its own default place.
    const auto absolute = std::filesystem::absolute(*start.folder, ec);
    if (!ec && SUCCEEDED(SHCreateItemFromParsingName(absolute.c_str(), nullptr, IID_IShellItem,
                                                     reinterpret_cast<void**>(folder.put())))) {
      dialog->SetFolder(folder.get());
    }
  }
  if (start.name) dialog->SetFileName(wide(*start.name).c_str());

  // Show runs a message loop of its own, so page messages and posted tasks can be handled before
  // it returns. This is the main reason on_web_message has to queue.
  if (FAILED(dialog->Show(shell.window))) return std::nullopt;  // cancelled
  ComRef<IShellItem> chosen;
  if (FAILED(dialog->GetResult(chosen.put()))) return std::nullopt;
  LPWSTR path = nullptr;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) return std::nullopt;
  return take_string(path);
}

// Serves both open_dialog and save_dialog, told apart by the call's name. Bad arguments are
// answered with the reader's error text before any dialog opens.
void run_file_dialog(WinShell& shell, const FacilityCall& call) {
  auto options = read_file_dialog_options(call.name, call.args);
  if (!options) {
    call.respond(std::unexpected(options.error()));
    return;
  }
  const bool save = call.name == "save_dialog";
  // Test path: the request is logged as the dialog would have received it, with start folder and
  // filters already worked out, and answered from the hooks without showing anything.
  if (g_hooks.dialog_log) {
    const DialogStart start = dialog_start(options->default_path);
    Json filters = Json::array();
    for (const auto& type : dialog_file_types(options->filters)) {
      filters.push_back({{"name", type.name}, {"spec", type.spec}});
    }
    log_dialog({{"dialog", call.name},
                {"title", options->title},
                {"folder", start.folder ? Json(start.folder->string()) : Json(nullptr)},
                {"name", start.name ? Json(*start.name) : Json(nullptr)},
                {"directory", options->directory},
                {"filters", filters}});
    // An unset or empty scripted answer plays the part of a cancelled dialog and gives null.
    const bool answered = g_hooks.file_answer && !g_hooks.file_answer->empty();
    call.respond(answered ? Json(*g_hooks.file_answer) : Json(nullptr));
    return;
  }
  const auto path = show_file_dialog(shell, save, *options);
  call.respond(path ? Json(*path) : Json(nullptr));
}

// --- message boxes -------------------------------------------------------------------------------

int message_box(HWND owner, const std::string& text, UINT style) {
  // Blocks until the box is closed, while its loop goes on dispatching messages. A null owner
  // gives a box of its own; a real one is disabled for as long as the box is open.
  return MessageBoxW(owner, wide(text).c_str(), wide(kProductName).c_str(), style | MB_SETFOREGROUND);
}

// window.alert and window.confirm: a native box, the page waiting for its answer.
HRESULT on_script_dialog(WinShell& shell, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
  args->get_Kind(&kind);
  if (kind != COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT && kind != COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM) {
    return S_OK;  // no prompt or leave-page box in this program: the page gets the refusal
  }
  const bool confirm = kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
  LPWSTR raw = nullptr;
  args->get_Message(&raw);
  const std::string message = take_string(raw);
  if (g_hooks.dialog_log) {
    log_dialog({{"box", confirm ? "confirm" : "alert"}, {"message", message}});
    // Accept is what makes confirm return true. Leaving it out makes confirm return false; for an
    // alert it changes nothing the page can see.
    if (!confirm || g_hooks.confirm_answer) args->Accept();
    return S_OK;
  }
  // The box runs its own loop; the event's answer waits on a deferral until it closes.
  ComRef<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.put());
  auto held = ComRef<ICoreWebView2ScriptDialogOpeningEventArgs>::share(args);
  // The box is posted, not shown here, so that its loop does not run inside WebView2's event
  // callback. `held` keeps the event arguments alive after this handler returns, and Complete then
  // lets the waiting script go on.
  post_to_window(shell, [&shell, held, deferral, confirm, message] {
    const int answer =
        message_box(shell.window, message, confirm ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONINFORMATION);
    if (!confirm || answer == IDOK) held->Accept();
    if (deferral) deferral->Complete();
  });
  return S_OK;
}

// --- the page's messages -------------------------------------------------------------------------

void answer_message(WinShell& shell, const PendingMessage& message) {
  // Routes one message to the facilities or the commands. A false result from either lookup means
  // the name is unknown, and an error is sent in its place, so a wrong name does not leave the
  // page waiting.
  const Responder respond = responder_for(shell, message.id);
  if (message.call.kind == PageMessage::Kind::shell) {
    if (!run_facility(shell.facilities, message.call.name, message.call.args, respond)) {
      respond(std::unexpected(unknown_facility_text(message.call.name)));
    }
    return;
  }
  const bool known = dispatch_command(shell.table, &shell.storage, message.call.name, message.call.args, respond);
  if (!known) respond(std::unexpected(unknown_command_text(message.call.name)));
}

// Receives one message, queues it and, unless a drain is already running further up the stack,
// answers the queue in order of arrival. Errors return S_OK, since there is nothing WebView2 could
// do with them.
HRESULT on_web_message(WinShell& shell, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  if (FAILED(args->get_Source(&source))) return S_OK;
  if (!is_app_source(take_string(source))) return S_OK;  // not our page: no answer at all

  LPWSTR raw = nullptr;
  if (FAILED(args->get_WebMessageAsJson(&raw)) || raw == nullptr) return S_OK;
  std::string text = from_wide(raw).value_or("");
  SecureZeroMemory(raw, wcslen(raw) * sizeof(wchar_t));  // a passphrase may have travelled in it
  CoTaskMemFree(raw);
  // Three outcomes: no id could be read, so the message is dropped; an id but a malformed call,
  // answered at once with the error; or a whole call, which joins the queue. The raw text is wiped
  // before any of them is acted on.
  auto message = read_web_message(text);
  sodium_memzero(text.data(), text.size());
  if (!message) return S_OK;  // nothing to answer it by
  if (!message->call) {
    post_answer(shell, message->id, std::unexpected(message->call.error()));
    return S_OK;
  }
  shell.waiting.push_back({message->id, std::move(*message->call)});
  // Command bodies never overlap: a message that arrives while one runs (a dialog's own loop
  // delivers events) waits for it.
  if (shell.dispatching) return S_OK;
  // For example, message A opens a file dialog, and the dialog's loop delivers message B. The
  // nested call queues B, sees the flag and returns; when A's dialog closes, the outer loop takes
  // B next.
  shell.dispatching = true;
  while (!shell.waiting.empty()) {
    // The message is moved out and popped before it is answered, because a nested call may push to
    // the deque meanwhile.
    PendingMessage next = std::move(shell.waiting.front());
    shell.waiting.pop_front();
    answer_message(shell, next);
    // Wipes the queue's copy of the arguments once the handler has returned, for the same reason
    // the raw text is wiped above.
    wipe_json(next.call.args);
  }
  shell.dispatching = false;
  return S_OK;
}

// --- page files ----------------------------------------------------------------------------------

HRESULT on_resource_requested(WinShell& shell, ICoreWebView2WebResourceRequestedEventArgs* args) {
  // Serves page files from page_file_response, not from the network. If no response is set, the
  // request goes on as if there were no handler.
  ComRef<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put()))) return S_OK;
  LPWSTR uri = nullptr;
  request->get_Uri(&uri);
  const PageFileResponse answer = page_file_response(take_string(uri));
  // SHCreateMemStream copies the bytes, so the stream stays valid after `answer` is destroyed. It
  // returns a reference that is already owned, hence adopt and not share.
  ComRef<IStream> body = ComRef<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size())));
  ComRef<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(shell.environment->CreateWebResourceResponse(body.get(), answer.status, wide(answer.reason).c_str(),
                                                             wide(answer.headers).c_str(), response.put()))) {
    args->put_Response(response.get());
  }
  return S_OK;
}

// --- navigation ----------------------------------------------------------------------------------

HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  // Runs for the main page and for frames alike. The test start page is let through only on an
  // exact match; other addresses go to decide_navigation, and everything but `allow` is cancelled,
  // including those then opened in the desktop browser.
  LPWSTR raw = nullptr;
  args->get_Uri(&raw);
  const std::string address = take_string(raw);
  BOOL user = FALSE;
  args->get_IsUserInitiated(&user);
  if (g_hooks.start_page && address == *g_hooks.start_page) return S_OK;
  const Navigation verdict = decide_navigation(address, user != FALSE);
  if (verdict == Navigation::allow) return S_OK;
  args->put_Cancel(TRUE);
  if (verdict == Navigation::open_outside) desktop_open_url(address);
  return S_OK;
}

// Marking the request handled without supplying a view makes window.open return null to the page.
// The address may still go to the desktop browser if the rules say so.
HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  LPWSTR raw = nullptr;
  args->get_Uri(&raw);
  const std::string address = take_string(raw);
  args->put_Handled(TRUE);  // never a second window
  if (decide_new_window(address) == Navigation::open_outside) desktop_open_url(address);
  return S_OK;
}

// The page's right-click menu keeps only text editing.
HRESULT on_context_menu(ICoreWebView2ContextMenuRequestedEventArgs* args) {
  ComRef<ICoreWebView2ContextMenuItemCollection> items;
  if (FAILED(args->get_MenuItems(items.put()))) return S_OK;
  UINT32 count = 0;
  items->get_Count(&count);
  // Goes from the last item to the first because removal shifts the later ones down. With five
  // items, removing index 3 moves item 4 to index 3, which has been visited already; counting
  // upwards would skip it. The decrement inside the test also keeps the unsigned index from
  // wrapping when the count is 0.
  for (UINT32 i = count; i-- > 0;) {
    ComRef<ICoreWebView2ContextMenuItem> item;
    if (FAILED(items->GetValueAtIndex(i, item.put()))) continue;
    LPWSTR raw = nullptr;
    item->get_Name(&raw);
    const std::string name = take_string(raw);
    if (name != "cut" && name != "copy" && name != "paste" && name != "selectAll") items->RemoveValueAtIndex(i);
  }
  items->get_Count(&count);
  // With nothing left to offer, the event is marked handled so that no empty menu appears.
  if (count == 0) args->put_Handled(TRUE);
  return S_OK;
}

// --- the view ------------------------------------------------------------------------------------

ComRef<ICoreWebView2ExecuteScriptCompletedHandler> ignore_result() {
  return handler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
      IID_ICoreWebView2ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; });
}

void send_update_event(WinShell& shell, const Json& event) {
  // Events that arrive before the view exists are dropped, not queued.
  if (!shell.view) return;
  const std::string script = update_event_script(event);
  shell.view->ExecuteScript(wide(script).c_str(), ignore_result().get());
}

// Adds the facilities that need this window. The updater works on a detached thread, while
// WebView2 may only be used from the thread that made it, so post_to_main brings results back
// through the window's message queue.
void add_desktop_facilities(WinShell& shell, const std::filesystem::path& program) {
  shell.updates = register_update_facilities(
      shell.facilities, updater_settings_from_env(), program, std::string(app_version()), &desktop_open_url,
      UpdateRuntime{
          .run_in_background = [](std::function<void()> work) { std::thread(std::move(work)).detach(); },
          .post_to_main = [&shell](std::function<void()> task) { post_to_window(shell, std::move(task)); },
          .send_event = [&shell](const Json& event) { send_update_event(shell, event); },
      });
  const auto file_dialog = [&shell](const FacilityCall& call) { run_file_dialog(shell, call); };
  shell.facilities.add({"open_dialog", file_dialog});
  shell.facilities.add({"save_dialog", file_dialog});
  shell.facilities.add({"restart", [&shell](const FacilityCall& call) {
                          call.respond(Json(nullptr));
                          // Only records the wish; run_win_shell returns it after the teardown,
                          // and the restart itself is left to its caller.
                          shell.end = ShellEnd::restart;
                          // After the answer has gone out: the loop ends once the window is gone.
                          post_to_window(shell, [&shell] { DestroyWindow(shell.window); });
                        }});
}

// Makes the view fill the client area, in physical pixels. The early return matters because
// WM_SIZE arrives while the window is being created, long before there is a controller.
void fit_view(WinShell& shell) {
  if (!shell.controller) return;
  RECT bounds{};
  GetClientRect(shell.window, &bounds);
  shell.controller->put_Bounds(bounds);
}

// Must run before the first navigation, since WebView2 applies settings changes from the next
// navigation on. The two newer settings interfaces are required: a runtime without them gives an
// error, and start_page then closes the window.
std::expected<void, std::string> turn_off_browser_features(ICoreWebView2* view) {
  ComRef<ICoreWebView2Settings> settings;
  if (FAILED(view->get_Settings(settings.put()))) return std::unexpected(hresult_sentence(0x80004002u));
  settings->put_AreDevToolsEnabled(FALSE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsZoomControlEnabled(FALSE);
  settings->put_IsWebMessageEnabled(TRUE);
  // alert and confirm come to ScriptDialogOpening, which shows native boxes.
  settings->put_AreDefaultScriptDialogsEnabled(FALSE);
  auto keys =
      ComRef<ICoreWebView2Settings>::share(settings.get()).query<ICoreWebView2Settings3>(IID_ICoreWebView2Settings3);
  auto forms =
      ComRef<ICoreWebView2Settings>::share(settings.get()).query<ICoreWebView2Settings4>(IID_ICoreWebView2Settings4);
  // Typed figures and the portable passphrase must never be kept outside the database.
  if (!keys || !forms) return std::unexpected(hresult_sentence(0x80004002u));
  keys->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  forms->put_IsGeneralAutofillEnabled(FALSE);
  forms->put_IsPasswordAutosaveEnabled(FALSE);
  return {};
}

// Configures the view, registers every handler and only then navigates. The order matters: a
// script or handler added after Navigate could miss the first page's start.
void start_page(WinShell& shell, const TestHooks& hooks) {
  ICoreWebView2* view = shell.view.get();
  if (auto off = turn_off_browser_features(view); !off) {
    fail_window(shell, off.error());
    return;
  }
  auto menus = shell.view.query<ICoreWebView2_11>(IID_ICoreWebView2_11);
  // Each registration overwrites this token. It would only be needed to remove a handler, which
  // never happens here.
  EventRegistrationToken token{};
  // Unlike the settings interfaces, this one is optional. Without it the menu cannot be trimmed,
  // so it is switched off entirely.
  if (menus) {
    menus->add_ContextMenuRequested(
        handler<ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2*,
                ICoreWebView2ContextMenuRequestedEventArgs*>(
            IID_ICoreWebView2ContextMenuRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) { return on_context_menu(args); })
            .get(),
        &token);
  } else {
    ComRef<ICoreWebView2Settings> settings;
    if (SUCCEEDED(view->get_Settings(settings.put()))) settings->put_AreDefaultContextMenusEnabled(FALSE);
  }

  for (const std::string& script : windows_page_scripts()) {
    view->AddScriptToExecuteOnDocumentCreated(
        wide(script).c_str(),
        handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [&shell](HRESULT result, LPCWSTR) {
              // Without its scripts the page could not reach the program: no window is better.
              if (FAILED(result)) fail_window(shell, hresult_sentence(static_cast<std::uint32_t>(result)));
              return S_OK;
            })
            .get());
  }
  // WebResourceRequested is raised only for addresses that match a filter, so without this line
  // on_resource_requested would never be called.
  view->AddWebResourceRequestedFilter(wide(kAppRequestFilter).c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  view->add_WebResourceRequested(handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                         ICoreWebView2WebResourceRequestedEventArgs*>(
                                     IID_ICoreWebView2WebResourceRequestedEventHandler,
                                     [&shell](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                                       return on_resource_requested(shell, args);
                                     })
                                     .get(),
                                 &token);
  // One handler object serves both events, so links inside frames follow the same rules as the
  // page itself.
  const auto navigation =
      handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) { return on_navigation_starting(args); });
  view->add_NavigationStarting(navigation.get(), &token);
  view->add_FrameNavigationStarting(navigation.get(), &token);
  view->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return on_new_window(args); })
          .get(),
      &token);
  view->add_WebMessageReceived(
      handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [&shell](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            return on_web_message(shell, args);
          })
          .get(),
      &token);
  view->add_PermissionRequested(
      handler<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>(
          IID_ICoreWebView2PermissionRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            // No camera, microphone, location, notifications or clipboard reads for a finance page.
            args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
            return S_OK;
          })
          .get(),
      &token);
  view->add_ScriptDialogOpening(
      handler<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs*>(
          IID_ICoreWebView2ScriptDialogOpeningEventHandler,
          [&shell](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
            return on_script_dialog(shell, args);
          })
          .get(),
      &token);
  view->add_ProcessFailed(
      handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [&shell](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            args->get_ProcessFailedKind(&kind);
            // When the browser process ends, the view is dead and cannot be reloaded, so the
            // window closes with a message. A lost or hanging render process leaves the view
            // usable, and Reload starts a new one.
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
              fail_window(shell, "The window's web view stopped unexpectedly. Start Varnel again; your data is saved.");
            } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
                       kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
              // Bring the page back rather than leave a blank window.
              sender->Reload();
            }
            return S_OK;
          })
          .get(),
      &token);

  shell.controller->put_IsVisible(TRUE);
  // WM_SIZE messages from before the controller existed were ignored, so the first size has to be
  // set here.
  fit_view(shell);
  const std::string first = hooks.start_page ? *hooks.start_page : std::string(kAppStartAddress);
  view->Navigate(wide(first).c_str());
  shell.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// --- the window ----------------------------------------------------------------------------------

struct WindowLimits {
  int min_width;
  int min_height;
};

// A global because WM_GETMINMAXINFO can arrive before WM_NCCREATE, when the window has no WinShell
// pointer yet.
WindowLimits g_limits{};

// Turns a client size in 96-dpi units into the size of the whole window in pixels. At 144 dpi a
// width of 800 becomes 800 * 144 / 96 = 1200, and the frame is added to that. The adjusted left
// and top are negative, so the size must be taken as a difference.
SIZE outer_size(int client_width, int client_height, UINT dpi) {
  RECT r{0, 0, MulDiv(client_width, static_cast<int>(dpi), 96), MulDiv(client_height, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
  return {r.right - r.left, r.bottom - r.top};
}

// Null until WM_NCCREATE has stored it, which is why the cases below test the pointer first.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* shell = reinterpret_cast<WinShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      // Goes on to DefWindowProcW, whose nonzero result lets the creation continue; returning 0
      // here would make CreateWindowExW fail.
      break;
    }
    case WM_SIZE:
      if (shell != nullptr) fit_view(*shell);
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      // The view must be told when its parent moves, or its own popups, such as drop-down lists,
      // may appear at the old place.
      if (shell != nullptr && shell->controller) shell->controller->NotifyParentWindowPositionChanged();
      break;
    case WM_DPICHANGED: {
      // Windows suggests a rectangle that suits the new scale and keeps the window under the
      // pointer. Applying it leads to WM_SIZE, which refits the view.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // Worked out on each request from the window's current dpi, so the limit follows the window
      // to a monitor with another scale.
      const SIZE least = outer_size(g_limits.min_width, g_limits.min_height, GetDpiForWindow(window));
      info->ptMinTrackSize = {least.cx, least.cy};
      return 0;
    }
    case WM_SETFOCUS:
      if (shell != nullptr && shell->controller) {
        // Passes keyboard focus on to the page, or typing would go to the empty parent window
        // after switching back.
        shell->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      }
      return 0;
    case kRunTask: {
      // Takes ownership first, so the record is freed whether or not the task runs.
      std::unique_ptr<PostedTask> posted(reinterpret_cast<PostedTask*>(lparam));
      if (*posted->alive) posted->task();
      return 0;
    }
    case WM_DESTROY:
      // From here on post_to_window discards new tasks and the creation callbacks return early.
      // The quit message ends the loop in run_win_shell.
      if (shell != nullptr) shell->window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND create_window(WinShell& shell, const WindowSettings& settings) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  kind.style = CS_HREDRAW | CS_VREDRAW;
  kind.lpfnWndProc = &window_proc;
  kind.hInstance = instance;
  kind.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  kind.hIconSm = kind.hIcon;
  kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // Win32 accepts a system colour index plus one in place of a brush; the added one keeps index 0
  // from looking like a null brush.
  kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  kind.lpszClassName = kWindowClass;
  RegisterClassExW(&kind);

  // Must be set before CreateWindowExW, which already asks for the minimum size while it runs.
  g_limits = {settings.min_width, settings.min_height};
  const UINT dpi = GetDpiForSystem();
  const SIZE size = outer_size(settings.width, settings.height, dpi);
  HWND window = CreateWindowExW(0, kWindowClass, wide(settings.title).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr, instance, &shell);
  if (window == nullptr) return nullptr;
  // The monitor it opened on may have another scale than the system's.
  if (const UINT own = GetDpiForWindow(window); own != dpi && own != 0) {
    const SIZE scaled = outer_size(settings.width, settings.height, own);
    SetWindowPos(window, nullptr, 0, 0, scaled.cx, scaled.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return window;
}

}  // namespace

// Can be called without a window or before run_win_shell, so it stores the hooks itself for
// log_dialog to read.
void show_error_box(const TestHooks& hooks, const std::string& text) {
  g_hooks = hooks;
  if (hooks.dialog_log) {
    log_dialog({{"box", "error"}, {"message", text}});
    return;
  }
  message_box(nullptr, text, MB_OK | MB_ICONERROR);
}

// True only for a clear Yes: a box that could not be shown returns 0 and so counts as No. With a
// dialog log set, the scripted answer is returned without a box.
bool ask_yes_no(const TestHooks& hooks, std::string_view kind, const std::string& text) {
  g_hooks = hooks;
  if (hooks.dialog_log) {
    log_dialog({{"box", kind}, {"message", text}});
    return hooks.confirm_answer;
  }
  return message_box(nullptr, text, MB_YESNO | MB_ICONWARNING) == IDYES;
}

std::expected<ShellEnd, std::string> run_win_shell(const WinShellSetup& setup) {
  g_hooks = setup.hooks;
  WinShell shell(setup.context, setup.table, setup.storage);
  // Both sets of facilities are in place before the window exists, so the first message from the
  // page finds the full table.
  register_shared_facilities(shell.facilities, &desktop_open_url);
  add_desktop_facilities(shell, setup.program);

  if (auto made = create_private_folders(setup.webview_data_dir); !made) {
    return std::unexpected("could not create " + setup.webview_data_dir.string() + ": " +
                           std::generic_category().message(made.error()));
  }
  // Expects at least one window in the settings, as front() on an empty list is undefined.
  shell.window = create_window(shell, setup.context.windows.front());
  if (shell.window == nullptr) {
    return std::unexpected("the window could not be made: " + hresult_sentence(HRESULT_FROM_WIN32(GetLastError())));
  }
  ShowWindow(shell.window, SW_SHOWDEFAULT);
  UpdateWindow(shell.window);

  const TestHooks hooks = setup.hooks;
  // Second step of the chain, run from the message loop once the controller is ready. The
  // environment handler captures this one, which keeps it alive until it is needed.
  const auto controller_made =
      handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
          IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
          [&shell, hooks](HRESULT result, ICoreWebView2Controller* controller) {
            // Can happen because the quit message is delivered only when the queue has nothing
            // else left, so a callback may still run after WM_DESTROY.
            if (shell.window == nullptr) return S_OK;  // closed meanwhile
            if (FAILED(result) || controller == nullptr) {
              // A success code with a null object is also treated as a failure, and E_FAIL stands
              // in for the missing error code.
              fail_window(shell, hresult_sentence(static_cast<std::uint32_t>(FAILED(result) ? result : E_FAIL)));
              return S_OK;
            }
            shell.controller = ComRef<ICoreWebView2Controller>::share(controller);
            if (FAILED(controller->get_CoreWebView2(shell.view.put())) || !shell.view) {
              fail_window(shell, hresult_sentence(static_cast<std::uint32_t>(E_FAIL)));
              return S_OK;
            }
            start_page(shell, hooks);
            return S_OK;
          });
  const auto environment_made =
      handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [&shell, controller_made](HRESULT result, ICoreWebView2Environment* environment) {
            if (shell.window == nullptr) return S_OK;
            if (FAILED(result) || environment == nullptr) {
              fail_window(shell, hresult_sentence(static_cast<std::uint32_t>(FAILED(result) ? result : E_FAIL)));
              return S_OK;
            }
            // Kept for the whole run, since on_resource_requested creates its responses through
            // it.
            shell.environment = ComRef<ICoreWebView2Environment>::share(environment);
            const HRESULT asked = environment->CreateCoreWebView2Controller(shell.window, controller_made.get());
            if (FAILED(asked)) fail_window(shell, hresult_sentence(static_cast<std::uint32_t>(asked)));
            return S_OK;
          });
  const HRESULT started = create_webview2_environment(setup.runtime, setup.webview_data_dir, environment_made.get());
  // The loop below still runs after this failure, but only until it reaches the quit message that
  // destroying the window has posted.
  if (FAILED(started)) fail_window(shell, hresult_sentence(static_cast<std::uint32_t>(started)));

  MSG message;
  // GetMessageW returns 0 for the quit message and -1 on an error; the comparison with 0 ends the
  // loop for both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A download still running stops; what it would have answered is dropped with the window.
  if (shell.updates) stop_update_service(*shell.updates);
  *shell.alive = false;
  // Close shuts the view down explicitly; the references are released afterwards, with the
  // environment last because the others came from it.
  if (shell.controller) shell.controller->Close();
  shell.view.reset();
  shell.controller.reset();
  shell.environment.reset();
  // A failure outranks the end value, so a restart asked for before the failure is not reported.
  if (shell.failure) return std::unexpected(*shell.failure);
  return shell.end;
}

}  // namespace varnel
