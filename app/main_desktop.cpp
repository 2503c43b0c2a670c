// The desktop program: one window showing the embedded page. Reads no command-line arguments
// but `--version`.
//
// Start-up order: the GTK shell, the application context (on its own thread with an 8 MiB
// stack), the storage start-up, then the window and its event loop. No command is answered
// before the storage has started. A storage failure is shown to the user and ends the process.

#include <filesystem>
#include <iostream>

#include "app/command_table.h"
#include "host/shell_context.h"
#include "host/shell_gtk.h"
#include "host/version.h"
#include "storage/start_failure.h"
#include "storage/start_storage.h"

int main(int argc, char** argv) {
  if (varnel::print_version_if_asked(argc, argv)) return 0;
  const varnel::TestHooks hooks = varnel::test_hooks_from_env();
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!varnel::init_gtk_shell()) {
    std::cerr << "varnel: no display could be opened" << std::endl;
    return 1;
  }

  const auto context = varnel::build_app_context_on_thread();
  if (!context) {
    std::cerr << context.error() << std::endl;
    return varnel::kContextFailedExit;
  }

  const varnel::CommandTable& table = varnel::command_table();
  auto storage = varnel::start_storage();
  if (!storage) {
    const std::string text = varnel::start_failure_text(storage.error());
    std::cerr << text << std::endl;
    varnel::show_error_box(hooks, text);
    return 1;
  }

  const auto end = varnel::run_gtk_shell({
      .context = *context,
      .table = table,
      .storage = **storage,
      .hooks = hooks,
      .webview_data_dir = (*storage)->db_path.parent_path() / "webview",
      .program = program,
  });
  if (!end) {
    std::cerr << "varnel: " << end.error() << std::endl;
    return 1;
  }
  if (*end == varnel::ShellEnd::restart) {
    // The database is closed before the new process opens it. The new process is started from
    // the program's path, so an updated file on disk is what runs next; this one then ends
    // normally, which also ends its page processes.
    storage->reset();
    if (const auto started = varnel::start_program_again(program, argv); !started) {
      std::cerr << "varnel: could not restart: " << started.error() << std::endl;
      return 1;
    }
  }
  return 0;
}
