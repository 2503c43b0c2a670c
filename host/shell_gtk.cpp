/*
 * Runs the desktop window: a WebKitGTK view shows the embedded page over the varnel scheme, and
 * the page's calls come back through a script message handler. A call passes from on_page_message
 * through a queue to answer_message, which runs a command or a facility; a facility may answer
 * later, for instance from a dialog. run_gtk_shell keeps the Shell on its stack and gives its
 * address to signal handlers and callbacks, so it tears the window down before returning.
 * init_gtk_shell must succeed before a box or window is made. The test hooks sit in one global
 * that plain functions can reach.
 */
#include "host/shell_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "bridge/secret_text.h"
#include "host/assets.h"
#include "host/facilities.h"
#include "host/page_scripts.h"
#include "storage/durable_file.h"
#include "update/update_facilities.h"

namespace varnel {
namespace {

constexpr const char* kScheme = "varnel";
constexpr std::string_view kPagePrefix = "varnel://app/";
constexpr const char* kPageStart = "varnel://app/";
constexpr const char* kHandlerName = "varnel";

// Timing runs only: once a screen's title (or a trivial page's h1) is in the page, the next
// frame tells the shell, which notes the monotonic clock. Injected only under the hook.
constexpr const char* kFirstScreenHandler = "varnelFirstScreen";
// The handler name inside the script must stay equal to kFirstScreenHandler. The observer
// disconnects before it reports, so later changes to the same document send nothing more.
constexpr const char* kFirstScreenScript = R"JS((() => {
  const drawn = () => document.querySelector('main.screen h1, #root > h1');
  const report = () => requestAnimationFrame(() => window.webkit.messageHandlers.varnelFirstScreen.postMessage(''));
  if (drawn()) return report();
  const watch = new MutationObserver(() => {
    if (!drawn()) return;
    watch.disconnect();
    report();
  });
  watch.observe(document, { childList: true, subtree: true });
})();)JS";

// Set once in run_gtk_shell; the URL opener is a plain function pointer.
TestHooks g_hooks;

// With a URL log set, the result says whether the line was written, not whether anything opened.
bool desktop_open_url(std::string_view url) {
  if (g_hooks.url_log) return append_test_log(*g_hooks.url_log, url);
  return open_external_url(url);
}

// Does nothing without the dialog log. The replace handler substitutes invalid UTF-8, on which
// dump would otherwise throw; titles, messages and file names can carry such bytes.
void log_dialog(const Json& entry) {
  if (g_hooks.dialog_log)
    append_test_log(*g_hooks.dialog_log, entry.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Scripted boxes are really shown, then answered once they are on screen.
void answer_when_shown(GtkWidget* box, int response) {
  // The response number is packed into the pointer value itself, so there is nothing to free.
  g_object_set_data(G_OBJECT(box), "varnel-scripted-response", GINT_TO_POINTER(response));
  // The answer waits for the map signal and then for an idle callback, so the box is not answered,
  // and perhaps destroyed, while GTK is still showing it. The extra reference keeps the widget
  // valid until that callback has run.
  g_signal_connect(box, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     g_idle_add(
                         +[](gpointer data) -> gboolean {
                           auto* dialog = GTK_DIALOG(data);
                           gtk_dialog_response(dialog, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dialog),
                                                                                         "varnel-scripted-response")));
                           // Released last, because a response handler may already have destroyed
                           // the box.
                           g_object_unref(dialog);
                           return G_SOURCE_REMOVE;
                         },
                         g_object_ref(widget));
                   }),
                   nullptr);
}

struct Shell;

// There is no destructor, so whoever takes an entry off the queue must release both references
// after answering it.
struct PendingMessage {
  Json message;
  WebKitScriptMessageReply* reply;  // owned reference
  JSCContext* js;                   // owned reference
};

// One exists for each run_gtk_shell call. The context, table and storage belong to the caller and
// must outlive it; `end` stays `closed` unless the restart facility changes it.
struct Shell {
  const AppContext& context;
  const CommandTable& table;
  StorageState& storage;
  FacilityTable facilities;
  GtkWidget* window = nullptr;
  // Held by the window once it has been added there, so it is not released separately.
  WebKitWebView* view = nullptr;
  GMainLoop* loop = nullptr;
  ShellEnd end = ShellEnd::closed;
  // True while on_page_message is emptying `waiting`; a nested call that sees it only adds to the
  // queue.
  bool dispatching = false;
  std::deque<PendingMessage> waiting;
  std::shared_ptr<UpdateService> updates;
  // Cleared when the window is gone: updater answers still queued then are dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// --- answers -------------------------------------------------------------------------------

void reply_value(WebKitScriptMessageReply* reply, JSCContext* js, const CommandValue& value) {
  const std::string text = to_json_text(value);
  JSCValue* result = jsc_value_new_from_json(js, text.c_str());
  // An error is sent rather than nothing, because the page would otherwise wait on its promise
  // without end.
  if (result == nullptr) {
    webkit_script_message_reply_return_error_message(reply, "the answer could not be read as JSON");
    return;
  }
  webkit_script_message_reply_return_value(reply, result);
  g_object_unref(result);
}

// Success resolves the promise that the page's postMessage returned; failure rejects it with the
// error text.
void reply_outcome(WebKitScriptMessageReply* reply, JSCContext* js, const CommandOutcome& outcome) {
  if (outcome) {
    reply_value(reply, js, *outcome);
  } else {
    webkit_script_message_reply_return_error_message(reply, outcome.error().c_str());
  }
}

// An answer that may come after the message handler has returned (a dialog's): it holds its
// own references to the reply and the page's context.
Responder held_responder(WebKitScriptMessageReply* reply, JSCContext* js) {
  // A Responder can be copied freely, yet the two references must be given back exactly once.
  // Sharing one Held does that: its destructor runs when the last copy of the Responder goes.
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    ~Held() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    }
  };
  auto held = std::make_shared<Held>(webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js)));
  return [held](const CommandOutcome& outcome) { reply_outcome(held->reply, held->js, outcome); };
}

// --- page files ------------------------------------------------------------------------------

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const ServedAsset served = find_asset(path != nullptr ? path : "/");
  auto raw = decompress_asset(*served.asset);
  if (!raw) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, raw.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Taken before the move below, which leaves the source string without its contents.
  const auto size = static_cast<gint64>(raw->size());
  // WebKit may read the body after this function has returned, so the text moves to a heap string
  // that lives as long as the GBytes. The free function deletes it when the last reference goes,
  // and the page data is not copied on the way.
  auto* bytes_owner = new std::string(std::move(*raw));
  GBytes* bytes = g_bytes_new_with_free_func(
      bytes_owner->data(), bytes_owner->size(), +[](gpointer p) { delete static_cast<std::string*>(p); }, bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes from here on.
  g_bytes_unref(bytes);

  const std::string content_type(served.content_type);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : kSecurityHeaders) {
    soup_message_headers_append(headers, std::string(name).c_str(), std::string(value).c_str());
  }
  // The response takes ownership of the headers, which is why they are not freed below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// --- file dialogs ----------------------------------------------------------------------------

struct FileDialogCall {
  Responder respond;
};

// Ends a chooser call: the page gets the path as a string, or null when nothing was chosen. It
// deletes `call`, so it must run once for each call and the pointer is dead afterwards.
void finish_file_dialog(FileDialogCall* call, const std::optional<std::string>& path) {
  call->respond(path ? Json(*path) : Json(nullptr));
  delete call;
}

// What a test sees of a chooser: title, name and filters read back from it; the folder and
// file it was asked to start at (a chooser reports those only once it is on screen).
Json describe_chooser(GtkFileChooserNative* chooser, std::string_view facility, const std::string& folder,
                      const std::string& file) {
  Json entry{{"dialog", facility}, {"title", gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser))}};
  auto* fc = GTK_FILE_CHOOSER(chooser);
  entry["folder"] = folder.empty() ? Json(nullptr) : Json(folder);
  if (gtk_file_chooser_get_action(fc) == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gchar* name = gtk_file_chooser_get_current_name(fc);
    entry["name"] = name != nullptr ? Json(name) : Json(nullptr);
    g_free(name);
  } else {
    entry["file"] = file.empty() ? Json(nullptr) : Json(file);
  }
  Json filters = Json::array();
  GSList* list = gtk_file_chooser_list_filters(fc);
  for (GSList* l = list; l != nullptr; l = l->next) {
    GVariant* v = gtk_file_filter_to_gvariant(GTK_FILE_FILTER(l->data));
    // The new variant is floating; sinking it turns that into a real reference, which the unref at
    // the end of the loop balances.
    g_variant_ref_sink(v);
    const gchar* name = nullptr;
    GVariantIter* rules = nullptr;
    // "&s" lends out text that belongs to `v`, so `v` may be released only after the name has been
    // copied into the entry. Each rule in the array is a number and a pattern, and only the
    // pattern is kept.
    g_variant_get(v, "(&sa(us))", &name, &rules);
    Json patterns = Json::array();
    guint32 kind = 0;
    const gchar* pattern = nullptr;
    while (g_variant_iter_loop(rules, "(u&s)", &kind, &pattern)) patterns.push_back(pattern);
    g_variant_iter_free(rules);
    filters.push_back({{"name", name}, {"patterns", patterns}});
    g_variant_unref(v);
  }
  // Frees the list cells alone; the filters still belong to the chooser.
  g_slist_free(list);
  entry["filters"] = filters;
  return entry;
}

// Serves both open_dialog and save_dialog, told apart by the facility's name. Wrong options are
// answered before a chooser exists. After that the answer leaves through finish_file_dialog,
// either at once under the test hook or from the response signal.
void run_file_dialog(Shell& shell, const FacilityCall& call_in) {
  const std::string_view facility = call_in.name;
  auto options = read_file_dialog_options(facility, call_in.args);
  if (!options) {
    call_in.respond(std::unexpected(options.error()));
    return;
  }
  const bool save = facility == "save_dialog";
  // Saving is tested first, so `directory` has no effect on a save dialog.
  const GtkFileChooserAction action = save                 ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(options->title.c_str(), GTK_WINDOW(shell.window), action,
                                                              save ? "_Save" : "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  auto* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);

  const DialogStart start = dialog_start(options->default_path);
  std::string start_folder;
  std::string start_file;
  if (start.folder) {
    std::error_code ec;
    // The chooser wants a full path, so a relative folder is resolved against the working
    // directory. If that fails or GTK refuses the folder, the dialog still opens, and start_folder
    // stays empty for the test log.
    const auto folder = std::filesystem::absolute(*start.folder, ec);
    if (!ec && gtk_file_chooser_set_current_folder(fc, folder.c_str())) start_folder = folder.string();
  }
  // When saving, the name is only a suggestion and need not exist. When opening, it is preselected
  // only if it is a regular file: for a missing "/data/in.csv" the dialog opens in /data with
  // nothing selected, and a bare "in.csv" is ignored.
  if (start.name) {
    if (save) {
      gtk_file_chooser_set_current_name(fc, start.name->c_str());
    } else if (start.folder) {
      std::error_code ec;
      const auto file = std::filesystem::absolute(*start.folder / *start.name, ec);
      if (!ec && std::filesystem::is_regular_file(file, ec) && gtk_file_chooser_set_filename(fc, file.c_str())) {
        start_file = file.string();
      }
    }
  }
  for (const auto& f : options->filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, extension_glob(ext).c_str());
    gtk_file_chooser_add_filter(fc, filter);  // takes the floating reference
  }

  // The responder is copied because `call_in` is only borrowed, while the chooser answers after
  // this function has returned.
  auto* call = new FileDialogCall{call_in.respond};
  // Under the hook the chooser is built and described but not shown. An unset answer and an empty
  // one both count as cancelled, so the page gets null.
  if (g_hooks.dialog_log) {
    log_dialog(describe_chooser(chooser, facility, start_folder, start_file));
    std::optional<std::string> answer;
    if (g_hooks.file_answer && !g_hooks.file_answer->empty()) answer = *g_hooks.file_answer;
    g_object_unref(chooser);
    finish_file_dialog(call, answer);
    return;
  }
  // A native chooser is no widget inside the window; the reference from its creation is the one
  // this handler drops, after the path has been read. Any response but accept leaves `path` empty.
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::optional<std::string> path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                       if (chosen != nullptr) path = chosen;
                       g_free(chosen);
                     }
                     finish_file_dialog(static_cast<FileDialogCall*>(data), path);
                     g_object_unref(dialog);
                   }),
                   call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// --- message boxes (window.alert / window.confirm) -------------------------------------------

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE passes other kinds, such as prompts, on to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  const char* message = webkit_script_dialog_get_message(dialog);

  // The page's message goes in as an argument to "%s", so percent signs in it are shown and not
  // read as format directives.
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(shell.window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      message);
  gtk_window_set_title(GTK_WINDOW(box), shell.context.product_name.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // This reference keeps the script dialog alive after the handler returns, and the page's script
  // stays blocked meanwhile. The response handler below has to close and release it, or the page
  // would stay stuck.
  g_object_set_data(G_OBJECT(box), "varnel-script-dialog", webkit_script_dialog_ref(dialog));
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer) {
                     auto* d =
                         static_cast<WebKitScriptDialog*>(g_object_get_data(G_OBJECT(self), "varnel-script-dialog"));
                     if (webkit_script_dialog_get_dialog_type(d) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                       // The answer must be set before the close, which lets the script go on.
                       // Anything but OK counts as no, including Escape and closing the box.
                       webkit_script_dialog_confirm_set_confirmed(d, response == GTK_RESPONSE_OK);
                     }
                     webkit_script_dialog_close(d);
                     webkit_script_dialog_unref(d);
                     gtk_widget_destroy(GTK_WIDGET(self));
                   }),
                   nullptr);
  if (g_hooks.dialog_log) {
    log_dialog({{"box", confirm ? "confirm" : "alert"}, {"message", message}});
    // An alert is always answered with OK; a confirm gets OK only when confirm_answer is true.
    answer_when_shown(box, !confirm || g_hooks.confirm_answer ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
  }
  gtk_widget_show(box);
  return TRUE;
}

// --- the message handler ---------------------------------------------------------------------

// Runs `task` on the main thread once the loop is idle, unless the window has gone by then.
void post_to_main(Shell& shell, std::function<void()> task) {
  // Carries its own share of the flag, so the flag can still be read after the Shell has gone.
  struct Posted {
    std::shared_ptr<bool> alive;
    std::function<void()> task;
  };
  // GLib accepts idle callbacks from other threads, which brings background work back to the
  // thread that owns GTK. The destroy function frees the Posted object whether or not its task
  // ran.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        auto* posted = static_cast<Posted*>(data);
        if (*posted->alive) posted->task();
        return G_SOURCE_REMOVE;
      },
      new Posted{shell.alive, std::move(task)}, +[](gpointer data) { delete static_cast<Posted*>(data); });
}

// The updater's download events reach the page as a "varnel-update" DOM event.
void send_update_event(Shell& shell, const Json& event) {
  const std::string script = update_event_script(event);
  // The length -1 means the script ends at its terminating null. With no callback given, its
  // result is not looked at.
  webkit_web_view_evaluate_javascript(shell.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The window's own facilities, beside the ones both shells offer.
void add_desktop_facilities(Shell& shell, const std::filesystem::path& program) {
  // The callbacks hold `shell` by reference, so the service must be stopped and the alive flag
  // cleared before the Shell goes. Background work runs on detached threads that nobody joins;
  // what they want done on the window passes through post_to_main, where that flag is checked.
  shell.updates = register_update_facilities(
      shell.facilities, updater_settings_from_env(), program, std::string(app_version()), &desktop_open_url,
      UpdateRuntime{
          .run_in_background = [](std::function<void()> work) { std::thread(std::move(work)).detach(); },
          .post_to_main = [&shell](std::function<void()> task) { post_to_main(shell, std::move(task)); },
          .send_event = [&shell](const Json& event) { send_update_event(shell, event); },
      });
  const auto file_dialog = [&shell](const FacilityCall& call) { run_file_dialog(shell, call); };
  shell.facilities.add({"open_dialog", file_dialog});
  shell.facilities.add({"save_dialog", file_dialog});
  // The answer is sent before the loop is told to stop. Quitting takes effect only after the
  // current callback has returned, so the window is not torn down beneath this handler;
  // run_gtk_shell then returns `restart`.
  shell.facilities.add({"restart", [&shell](const FacilityCall& call) {
                          call.respond(Json(nullptr));
                          shell.end = ShellEnd::restart;
                          g_main_loop_quit(shell.loop);
                        }});
}

// Borrows `reply` and `js`; the caller releases its references afterwards. Unknown names and
// malformed messages are answered with an error, so the page's promise is settled in those cases
// too.
void answer_message(Shell& shell, const Json& raw, WebKitScriptMessageReply* reply, JSCContext* js) {
  auto message = parse_page_message(raw);
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, message.error().c_str());
    return;
  }
  if (message->kind == PageMessage::Kind::shell) {
    // A facility may keep the responder until a dialog closes or a download ends, so it gets one
    // with its own references. The same responder reports an unknown name.
    const Responder respond = held_responder(reply, js);
    if (!run_facility(shell.facilities, message->name, message->args, respond)) {
      respond(std::unexpected(unknown_facility_text(message->name)));
    }
    return;
  }
  // This responder only borrows the reply and the locals here, so a command must have answered by
  // the time dispatch_command returns.
  const bool known = dispatch_command(shell.table, &shell.storage, message->name, message->args,
                                      [&](const CommandOutcome& outcome) { reply_outcome(reply, js, outcome); });
  if (!known) webkit_script_message_reply_return_error_message(reply, unknown_command_text(message->name).c_str());
  wipe_json(message->args);  // a passphrase may have travelled in it
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  Json message;
  if (gchar* text = jsc_value_to_json(value, 0); text != nullptr) {
    // Parsing with exceptions off gives a discarded value for bad text. Neither that nor the null
    // left when there is no text is an object, so parse_page_message turns both into an error
    // reply.
    message = Json::parse(text, nullptr, false);
    // The text can hold a passphrase too, so it is overwritten before it is freed. Unlike a plain
    // memset, sodium_memzero is not removed by the optimiser.
    sodium_memzero(text, std::strlen(text));
    g_free(text);
  }
  JSCContext* js = jsc_value_get_context(value);
  // The references let the entry wait in the queue after this signal handler has returned.
  shell.waiting.push_back({std::move(message), webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js))});
  // Command bodies never overlap: a call that arrives while one runs (only possible if a body
  // spins the main loop) waits for it.
  if (shell.dispatching) return TRUE;
  shell.dispatching = true;
  // If B arrives while A runs, B's own handler queues it and returns, and this loop answers B once
  // A is done. Messages are thus started in order of arrival, and one that has started is no
  // longer in the queue.
  while (!shell.waiting.empty()) {
    PendingMessage next = std::move(shell.waiting.front());
    shell.waiting.pop_front();
    answer_message(shell, next.message, next.reply, next.js);
    // parse_page_message copied the arguments, so the original message is a separate copy and
    // needs its own wipe.
    wipe_json(next.message);
    webkit_script_message_reply_unref(next.reply);
    g_object_unref(next.js);
  }
  shell.dispatching = false;
  return TRUE;
}

// --- navigation --------------------------------------------------------------------------------

bool is_page_uri(std::string_view uri) { return uri.starts_with(kPagePrefix) || uri == "about:blank"; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves the remaining kind, decisions about responses, to WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view address = uri != nullptr ? uri : "";
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // The page's own addresses load only in this window; asked for in a new window, the same address
  // goes on to the rules below.
  if (!new_window && is_page_uri(address)) return FALSE;
  // The whole address is compared, so another path on the same host and port is not let through.
  if (!new_window && g_hooks.start_page && address == *g_hooks.start_page) return FALSE;
  // Nothing but the page itself is shown in the window. Web, mail and phone addresses the
  // user opened go to the system's handler; anything else is dropped.
  webkit_policy_decision_ignore(decision);
  // A redirect or script that navigates without a click or key press opens nothing. New-window
  // requests skip that test here; run_gtk_shell has already told WebKit not to let scripts open
  // windows by themselves.
  if (is_external_url(address) && (new_window || webkit_navigation_action_is_user_gesture(action))) {
    desktop_open_url(address);
  }
  return TRUE;
}

// --- automation (tests only) -----------------------------------------------------------------

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell.context.product_name.c_str());
  webkit_application_info_set_version(info, VARNEL_VERSION_MAJOR, VARNEL_VERSION_MINOR, VARNEL_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The driver asks for a view and is given the one that already exists. The pointer is read when
  // the signal fires, because the view does not exist yet when the automation signal is connected.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) { return static_cast<Shell*>(d)->view; }),
                   data);
}

// Timing runs only: the first report of a drawn screen is appended to the hook's log.
void add_first_screen_report(WebKitUserContentManager* content) {
  // Connected before the handler is registered, so that no message can arrive unheard. The text
  // after "::" must match the registered name.
  g_signal_connect(content, "script-message-received::varnelFirstScreen",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                     // A reload injects the script again and can bring a second report; the flag
                     // keeps the first time only.
                     static bool reported = false;
                     if (reported) return;
                     reported = true;
                     const auto now = std::chrono::steady_clock::now().time_since_epoch();
                     const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
                     // The log path can be read unchecked because run_gtk_shell calls this
                     // function only when it is set.
                     if (!append_test_log(*g_hooks.first_screen_log, std::to_string(ns))) {
                       g_printerr("varnel: could not write the first-screen log\n");
                     }
                   }),
                   nullptr);
  if (!webkit_user_content_manager_register_script_message_handler(content, kFirstScreenHandler)) {
    g_printerr("varnel: the first-screen report could not be registered\n");
  }
  WebKitUserScript* script = webkit_user_script_new(kFirstScreenScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

bool init_gtk_shell() {
  // The window's class matches the installed .desktop file, so desktops show its name and icon.
  g_set_prgname(std::string(kAppIdentifier).c_str());
  g_set_application_name(std::string(kProductName).c_str());
  // Without a usable display this returns false, whereas plain gtk_init would end the process.
  return gtk_init_check(nullptr, nullptr) != FALSE;
}

// Usable before run_gtk_shell, which is why it sets g_hooks itself: log_dialog reads the hooks
// from there.
void show_error_box(const TestHooks& hooks, const std::string& text) {
  g_hooks = hooks;
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(kProductName).c_str());
  if (hooks.dialog_log) {
    log_dialog({{"box", "error"}, {"message", text}});
    answer_when_shown(box, GTK_RESPONSE_CLOSE);
  }
  // Runs a main loop of its own until the box is answered, and a scripted answer arrives inside
  // that loop. The box outlives its response, so it is destroyed here.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

std::expected<ShellEnd, std::string> run_gtk_shell(const ShellSetup& setup) {
  g_hooks = setup.hooks;
  // The window list must not be empty; build_app_context fills it with one entry.
  const WindowSettings& main_window = setup.context.windows.front();
  Shell shell{.context = setup.context,
              .table = setup.table,
              .storage = setup.storage,
              .facilities = {},
              .waiting = {},
              .updates = {}};
  // The facilities are in place before the page loads, so its first call finds them.
  // add_desktop_facilities also sets `updates`, which the shutdown below dereferences.
  register_shared_facilities(shell.facilities, &desktop_open_url);
  add_desktop_facilities(shell, setup.program);

  // The page's local storage lives in the data folder and is as private as the rest of it; the
  // web view makes what it needs inside a folder that already exists.
  if (auto made = create_private_folders(setup.webview_data_dir); !made) {
    return std::unexpected("could not create " + setup.webview_data_dir.string() + ": " +
                           std::generic_category().message(made.error()));
  }
  // The cache is a subfolder of the data folder, so the web view's files stay under one private
  // root.
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", setup.webview_data_dir.c_str(), "base-cache-directory",
                                      (setup.webview_data_dir / "cache").c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Registered before the first load, since the start address already uses this scheme.
  webkit_web_context_register_uri_scheme(web, kScheme, &serve_page_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // Makes WebKit treat the page's scheme as a secure one, as it does https.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  if (setup.hooks.automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(&on_automation_started), &shell);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The signal is connected first, so a message cannot arrive between registration and connection.
  // Its detail has to equal kHandlerName.
  g_signal_connect(content, "script-message-with-reply-received::varnel", G_CALLBACK(&on_page_message), &shell);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr)) {
    // The view that would take over these two objects does not exist yet, so they are released by
    // hand.
    g_object_unref(content);
    g_object_unref(web);
    return std::unexpected(std::string("the page's message handler could not be registered"));
  }
  // Document start means the script is in place before the page's own scripts run; only the top
  // frame gets it.
  WebKitUserScript* links = webkit_user_script_new(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, links);
  webkit_user_script_unref(links);
  if (setup.hooks.first_screen_log) add_first_screen_report(content);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // The context, the content manager and the automation flag can be set only while the view is
  // being built, hence g_object_new with all of them at once. The view keeps its own references,
  // so the local ones are dropped next.
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                            "settings", settings, "is-controlled-by-automation",
                                            setup.hooks.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
  g_signal_connect(shell.view, "script-dialog", G_CALLBACK(&on_script_dialog), &shell);
  g_signal_connect(shell.view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
                     // The page's process died; bring the page back rather than leave a blank window.
                     g_printerr("varnel: the page stopped unexpectedly; reloading\n");
                     webkit_web_view_reload(view);
                   }),
                   nullptr);

  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell.window);
  gtk_window_set_title(window, main_window.title.c_str());
  gtk_window_set_role(window, main_window.label.c_str());
  gtk_window_set_icon_name(window, setup.context.identifier.c_str());
  gtk_window_set_default_size(window, main_window.width, main_window.height);
  // The default size is only where the window starts; these hints are what stop it from being made
  // smaller, 1024 by 640 with the settings from build_app_context.
  GdkGeometry minimum{};
  minimum.min_width = main_window.min_width;
  minimum.min_height = main_window.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));

  // Exists before the page loads, because the restart facility and the close handlers quit it
  // through the Shell.
  shell.loop = g_main_loop_new(nullptr, FALSE);
  // TRUE stops GTK from destroying the window itself, so the window and view stay valid until the
  // loop has ended and the shutdown below runs.
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer d) -> gboolean {
                     g_main_loop_quit(static_cast<Shell*>(d)->loop);
                     return TRUE;
                   }),
                   &shell);

  // Only notes the failure; FALSE lets WebKit go on and show its own error page.
  g_signal_connect(shell.view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) -> gboolean {
                     g_printerr("varnel: %s could not be shown: %s\n", uri, error->message);
                     return FALSE;
                   }),
                   nullptr);
  // Closing the view (the automation session ends it this way) closes the program.
  g_signal_connect(shell.view, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer d) { g_main_loop_quit(static_cast<Shell*>(d)->loop); }),
                   &shell);

  // Comes after the handlers are connected, so the first navigation already passes through
  // on_decide_policy and an early failure is printed.
  webkit_web_view_load_uri(shell.view, setup.hooks.start_page ? setup.hooks.start_page->c_str() : kPageStart);
  gtk_widget_show_all(shell.window);
  // Blocks until the window or view is closed or the page asks for a restart.
  g_main_loop_run(shell.loop);
  // A download still running stops; what it would have answered is dropped with the window.
  stop_update_service(*shell.updates);
  *shell.alive = false;

  // The view goes with its window, before the loop that their handlers quit is released.
  gtk_widget_destroy(shell.window);
  g_main_loop_unref(shell.loop);
  g_object_unref(web);
  // `closed` unless the restart facility ran; acting on `restart` is left to the caller.
  return shell.end;
}

}  // namespace varnel
