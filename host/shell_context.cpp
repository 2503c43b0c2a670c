/*
 * Prepares what a shell needs that is not a window: it proves the embedded page readable and
 * builds the settings around it, turns the page's JSON into checked messages and dialog options,
 * and reads the test switches from the environment. Failures travel as text inside std::expected,
 * so a caller can print them or hand them to the page. The functions share no state. The one order
 * that matters is on the context thread, which has ended before its result is read.
 */
#include "host/shell_context.h"

#include <pthread.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bridge/args.h"
#include "host/assets.h"
#include "host/facilities.h"

namespace varnel {

std::expected<AppContext, std::string> build_app_context(std::span<const EmbeddedAsset> assets) {
  AppContext context{
      .product_name = std::string(kProductName),
      .version = std::string(app_version()),
      .identifier = std::string(kAppIdentifier),
      .entry_path = "/index.html",
      .windows =
          {{.label = "main", .title = "Varnel", .width = 1280, .height = 800, .min_width = 1024, .min_height = 640}},
      .assets = assets,
  };
  // The entry page is unpacked only to prove that it can be; the unpacked text is dropped. The
  // context keeps just the span, so the asset table must outlive it.
  for (const auto& asset : assets) {
    if (asset.path != context.entry_path) continue;
    auto raw = decompress_asset(asset);
    if (!raw) return std::unexpected(raw.error());
    return context;
  }
  return std::unexpected("the embedded page has no " + context.entry_path.substr(1));
}

namespace {

void* run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

// Waiting for the thread is what allows `work` to be passed as a pointer to the caller's object
// and to capture the caller's locals by reference. A refused stack size and a thread that cannot
// start give the same text.
std::expected<void, std::string> run_on_context_thread(const std::function<void()>& work, std::size_t stack_size) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return std::unexpected(std::string(kContextThreadFailed));
  pthread_t thread;
  const bool created = pthread_attr_setstacksize(&attr, stack_size) == 0 &&
                       pthread_create(&thread, &attr, &run_work, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return std::unexpected(std::string(kContextThreadFailed));
  pthread_join(thread, nullptr);
  return {};
}

std::expected<AppContext, std::string> build_app_context_on_thread() {
  // Starts as a failure and is overwritten by the thread. The join in run_on_context_thread comes
  // before the checks below, so they see the finished result.
  std::expected<AppContext, std::string> context = std::unexpected(std::string("not built"));
  const auto thread = run_on_context_thread([&] { context = build_app_context(embedded_assets()); });
  if (!thread) return std::unexpected(thread.error());
  if (!context) return std::unexpected("varnel: " + context.error());
  return context;
}

std::string update_event_script(const Json& event) {
  return "window.dispatchEvent(new CustomEvent('varnel-update', {detail: " + event.dump() + "}));";
}

// A missing or null `args` becomes an empty object, so {kind: "shell", name: "restart"} is valid
// and its handler can look up keys without testing the type first. Other keys are ignored.
std::expected<PageMessage, std::string> parse_page_message(const Json& message) {
  if (!message.is_object()) return std::unexpected("invalid message: " + invalid_type_text(message, "a map"));
  PageMessage out;
  const auto kind = message.find("kind");
  if (kind != message.end() && *kind == "command") {
    out.kind = PageMessage::Kind::command;
  } else if (kind != message.end() && *kind == "shell") {
    out.kind = PageMessage::Kind::shell;
  } else {
    return std::unexpected(std::string(R"(invalid message: `kind` must be "command" or "shell")"));
  }
  const auto name = message.find("name");
  if (name == message.end() || !name->is_string()) {
    return std::unexpected(std::string("invalid message: `name` must be a string"));
  }
  out.name = name->get<std::string>();
  const auto args = message.find("args");
  if (args == message.end() || args->is_null()) {
    out.args = Json::object();
  } else if (args->is_object()) {
    out.args = *args;
  } else {
    return std::unexpected("invalid message: `args` " + invalid_type_text(*args, "a map"));
  }
  return out;
}

namespace {

// `item` is one element of `filters`. A missing key is reported as a null value, which is what a
// default Json holds, and the first wrong value ends the reading. An empty extension list is
// accepted.
std::expected<FileFilter, std::string> read_filter(const CommandCall& call, const Json& item) {
  const auto bad = [&](const Json& value, std::string_view expected) {
    return std::unexpected(invalid_args_text(call.command, "filters", invalid_type_text(value, expected)));
  };
  if (!item.is_object()) return bad(item, "a map");
  FileFilter filter;
  const auto name = item.find("name");
  if (name == item.end() || !name->is_string()) return bad(name == item.end() ? Json() : *name, "a string");
  filter.name = name->get<std::string>();
  const auto extensions = item.find("extensions");
  if (extensions == item.end() || !extensions->is_array()) {
    return bad(extensions == item.end() ? Json() : *extensions, "a sequence");
  }
  for (const auto& ext : *extensions) {
    if (!ext.is_string()) return bad(ext, "a string");
    filter.extensions.push_back(ext.get<std::string>());
  }
  return filter;
}

}  // namespace

// The facility's name takes the place of a command name in the error texts. An optional argument
// that was not given arrives as a null pointer, and its option then keeps its default.
std::expected<FileDialogOptions, std::string> read_file_dialog_options(std::string_view facility, const Json& args) {
  const CommandCall call{facility, args, nullptr};
  FileDialogOptions options;
  auto title = arg_string(call, "title");
  if (!title) return std::unexpected(title.error());
  options.title = std::move(*title);

  auto path = arg_optional(call, "defaultPath", "a string", [](const Json& j) { return j.is_string(); });
  if (!path) return std::unexpected(path.error());
  if (*path != nullptr) options.default_path = (*path)->get<std::string>();

  auto filters = arg_optional(call, "filters", "a sequence", [](const Json& j) { return j.is_array(); });
  if (!filters) return std::unexpected(filters.error());
  if (*filters != nullptr) {
    for (const auto& item : **filters) {
      auto filter = read_filter(call, item);
      if (!filter) return std::unexpected(filter.error());
      options.filters.push_back(std::move(*filter));
    }
  }

  auto directory = arg_optional(call, "directory", "a boolean", [](const Json& j) { return j.is_boolean(); });
  if (!directory) return std::unexpected(directory.error());
  options.directory = *directory != nullptr && (*directory)->get<bool>();
  return options;
}

// Works byte by byte: "7z" becomes "*.7[zZ]" and "a*b" becomes "*.[aA][*][bB]". The unsigned cast
// matters because std::isalpha is undefined for negative char values.
std::string extension_glob(std::string_view extension) {
  if (extension == "*") return "*";
  std::string glob = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Glob characters in an extension are taken literally.
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

// If "/data/out.csv" is no folder, the name is "out.csv" and the folder "/data". A bare "out.csv"
// gives a name alone, and "/data/new/" gives only the folder "/data/new". The error_code overload
// makes an unreadable path count as no folder instead of throwing.
DialogStart dialog_start(const std::optional<std::string>& default_path) {
  DialogStart start;
  if (!default_path || default_path->empty()) return start;
  const std::filesystem::path path(*default_path);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    start.folder = path;
    return start;
  }
  if (path.has_filename()) start.name = path.filename().string();
  if (path.has_parent_path()) start.folder = path.parent_path();
  return start;
}

namespace {

// An unset variable gives nullopt, which compares unequal to "1" and "yes", so the switches below
// read it as off.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

TestHooks test_hooks_from_env() {
  TestHooks hooks;
  hooks.automation = env("VARNEL_AUTOMATION") == "1";
  if (auto v = env("VARNEL_TEST_URL_LOG"); v && !v->empty()) hooks.url_log = *v;
  if (auto v = env("VARNEL_TEST_DIALOG_LOG"); v && !v->empty()) hooks.dialog_log = *v;
  hooks.confirm_answer = env("VARNEL_TEST_CONFIRM_ANSWER") == "yes";
  hooks.file_answer = env("VARNEL_TEST_FILE_ANSWER");
  if (auto v = env("VARNEL_TEST_FIRST_SCREEN_LOG"); v && !v->empty()) {
    hooks.first_screen_log = *v;
    // Only a loopback address, and only while timing.
    if (auto page = env("VARNEL_TEST_START_PAGE"); page && page->starts_with("http://127.0.0.1:")) {
      hooks.start_page = *page;
    }
  }
  return hooks;
}

bool append_test_log(const std::filesystem::path& file, std::string_view line) {
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << line << '\n';
  // Flushing first brings a write error to light while the stream can still be tested; otherwise
  // it could surface only when the file closes.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace varnel
