/*
 * Starts a second copy of the program on Windows, with this process's own command line, and
 * returns without waiting for it; a failure comes back as text.
 */
#include <windows.h>

#include "bridge/os_error.h"
#include "host/shell_context.h"

namespace varnel {

std::expected<void, std::string> start_program_again(const std::filesystem::path& program, char**) {
  if (program.empty()) return std::unexpected(std::string("the program's own path is unknown"));
  // The same command line; no handle of this process goes along.
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return std::unexpected(os_error_text(static_cast<int>(GetLastError())));
  }
  // Closing both handles only gives up this process's hold; the new program keeps running.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace varnel
