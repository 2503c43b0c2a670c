// Replacing the program file on Windows, where a running program cannot be overwritten: a real
// process runs from the file while the update puts a new build at its path.

#include <gtest/gtest.h>
// clang-format off
#include <winsock2.h>  // before windows.h, as cpp-httplib (the release host) needs
#include <windows.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "bridge/os_error.h"
#include "bridge/path_text.h"
#include "update/program_file.h"
#include "update/update_test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The helper executable is looked up beside the test's own executable, so the result does not
// depend on the working directory. GetModuleFileNameW returns the length without the terminating
// null, and that length bounds the string taken from the buffer.
fs::path waiting_program() {
  wchar_t own[MAX_PATH * 4];
  const DWORD n = ::GetModuleFileNameW(nullptr, own, sizeof own / sizeof own[0]);
  return fs::path(std::wstring(own, n)).parent_path() / "update_waiting_program.exe";
}

// Polls 1500 times with 20 ms between looks, so it gives up after about 30 seconds. The result
// must be checked, since a timeout is reported only by returning false.
bool wait_for_file(const fs::path& file) {
  for (int i = 0; i < 1500; ++i) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Each test gets its own folder holding varnel.exe, and may run a real process from it. Members
// are destroyed after TearDown, so the process has to be gone by then: Windows does not delete the
// file of a running program, and the folder could not be cleared.
class ProgramFileWin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::create_directory(dir_)); }
  void TearDown() override {
    // The handle stays null unless CreateProcessW succeeded, so tests that start nothing skip this
    // part.
    if (process_.hProcess != nullptr) {
      // The file named "stop" is the signal to exit. If the test has already stopped the process,
      // writing it again changes nothing and the wait returns at once.
      write_file(dir_ / "stop", "");
      ::WaitForSingleObject(process_.hProcess, 30000);
      ::CloseHandle(process_.hProcess);
      ::CloseHandle(process_.hThread);
    }
  }

  // The names in the program's folder, the ones set aside by their prefix only.
  std::set<std::wstring> names() const {
    // The ending of a set-aside name varies, so ".varnel.exe.replaced-abc" is listed as
    // ".varnel.exe.replaced-*" and can be compared with a fixed set. Several such files fold into
    // one entry, so this shows that some exist, not how many.
    std::set<std::wstring> out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::wstring name = entry.path().filename().native();
      if (name.starts_with(kAside)) name = kAside + L"*";
      out.insert(name);
    }
    return out;
  }
  // Gives the first match in directory order, or an empty path when nothing was set aside.
  fs::path set_aside() const {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().native().starts_with(kAside)) return entry.path();
    }
    return {};
  }

  // A failed ASSERT here leaves only this helper, not the test that called it.
  void start_program() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The quotes keep the space in the folder's name from splitting the path. CreateProcessW may
    // write into its command line, which is why it gets a mutable string of its own.
    std::wstring command = L"\"" + program_.native() + L"\"";
    ASSERT_TRUE(::CreateProcessW(program_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir_.c_str(),
                                 &startup, &process_))
        << os_error_text(last_os_error());
    ASSERT_TRUE(wait_for_file(dir_ / "running")) << "the program did not start";
  }
  // A wait of zero milliseconds only asks for the state: a process handle is signalled once the
  // process has ended, so a timeout means it still runs.
  bool program_runs() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

  // Takes the whole path of an update: stage beside the program, write the bytes, move into place.
  // The first step that fails ends it with its error.
  std::expected<void, std::string> install(const std::string& bytes) {
    auto staged = StagedProgram::create(program_);
    if (!staged) return std::unexpected(staged.error());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (auto written = staged->write({data, bytes.size()}); !written) return written;
    return staged->install();
  }

  static inline const std::wstring kAside = L".varnel.exe.replaced-";
  // The order of these members matters: dir_ is built from folder_, and program_ from dir_. The
  // folder's name has a space and a non-ASCII letter, so every test also covers quoting and wide
  // paths.
  TempFolder folder_{"varnel-program-file"};
  const fs::path dir_ = folder_.path() / L"Varnel M\u00FCller";
  const fs::path program_ = dir_ / "varnel.exe";
  const std::string new_build_ = "MZ new build 0.1.9 " + std::string(200000, 'n');
  PROCESS_INFORMATION process_{};
};

TEST_F(ProgramFileWin, ReplacesARunningProgramAndRemovesTheOldOneAtTheNextStart) {
  ASSERT_TRUE(fs::copy_file(waiting_program(), program_));
  const std::string old_build = read_file(program_);
  start_program();
  // What a plain overwrite would meet.
  const HANDLE overwrite = ::CreateFileW(program_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Confirms the premise of the test: if Windows let the file be opened for writing, setting it
  // aside would prove nothing.
  EXPECT_EQ(overwrite, INVALID_HANDLE_VALUE) << "a running program could be written over";
  if (overwrite != INVALID_HANDLE_VALUE) ::CloseHandle(overwrite);

  auto installed = install(new_build_);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(program_), new_build_);
  EXPECT_TRUE(program_runs()) << "the old process was ended";
  EXPECT_EQ(names(), (std::set<std::wstring>{L"varnel.exe", L"running", kAside + L"*"}));
  EXPECT_EQ(read_file(set_aside()), old_build) << "the running build is the one set aside";

  // A start while the old process still runs leaves its file alone.
  remove_replaced_program(program_);
  EXPECT_EQ(names(), (std::set<std::wstring>{L"varnel.exe", L"running", kAside + L"*"}));

  write_file(dir_ / "stop", "");
  ASSERT_EQ(::WaitForSingleObject(process_.hProcess, 30000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed query cannot pass for a clean exit.
  DWORD code = 1;
  ::GetExitCodeProcess(process_.hProcess, &code);
  EXPECT_EQ(code, 0u) << "the old process ended by itself";
  remove_replaced_program(program_);
  // With the process gone the set-aside file can be deleted. "running" and "stop" stay, since the
  // cleanup takes only names that belong to an update.
  EXPECT_EQ(names(), (std::set<std::wstring>{L"varnel.exe", L"running", L"stop"}));
  EXPECT_EQ(read_file(program_), new_build_);
}

TEST_F(ProgramFileWin, AProgramNotRunningIsReplacedWithNothingLeftBeside) {
  write_file(program_, "old build");
  ASSERT_TRUE(install(new_build_));
  EXPECT_EQ(read_file(program_), new_build_);
  // Nothing held the old file here, so install itself removes it and no later start is needed.
  EXPECT_EQ(names(), std::set<std::wstring>{L"varnel.exe"});
}

// The new build cannot move in: another program holds the staging file without letting it be
// renamed. The old build goes back to its name.
TEST_F(ProgramFileWin, PutsTheOldBuildBackWhenTheNewOneCannotMoveIn) {
  write_file(program_, "old build");
  {
    auto staged = StagedProgram::create(program_);
    ASSERT_TRUE(staged) << staged.error();
    const auto* data = reinterpret_cast<const unsigned char*>(new_build_.data());
    ASSERT_TRUE(staged->write({data, new_build_.size()}));
    // The share mode leaves out FILE_SHARE_DELETE, which Windows requires of every open handle
    // before a file may be renamed. The move of the staging file therefore fails with
    // ERROR_SHARING_VIOLATION.
    const HANDLE holder = ::CreateFileW(staged->path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << os_error_text(last_os_error());
    const auto installed = staged->install();
    ::CloseHandle(holder);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "The program file " + path_text(program_) +
                                     " cannot be replaced: " + os_error_message(ERROR_SHARING_VIOLATION) +
                                     ". Update Varnel the way it was installed, or move it to a folder you can write "
                                     "to.");
    EXPECT_EQ(read_file(program_), "old build");
  }
  // Checked after the block because the staging file is removed when `staged` is destroyed. The
  // holder is closed before that, or the open handle would block the removal too.
  EXPECT_EQ(names(), std::set<std::wstring>{L"varnel.exe"}) << "the staging file goes with its owner";
}

TEST_F(ProgramFileWin, RemovesOnlyWhatAnUpdateLeftBeside) {
  write_file(program_, "program");
  // The first two names carry the program's own name behind a leading dot and must go. The others
  // each miss one part of that pattern, the dot or the program's name, and must stay.
  for (const auto* name : {L".varnel.exe.replaced-abc", L".varnel.exe.update-def", L"varnel.exe.replaced-keep",
                           L".other.exe.replaced-keep", L"notes.txt"}) {
    write_file(dir_ / name, "x");
  }
  remove_replaced_program(program_);
  EXPECT_EQ(names(), (std::set<std::wstring>{L"varnel.exe", L"varnel.exe.replaced-keep", L".other.exe.replaced-keep",
                                             L"notes.txt"}));
}

TEST_F(ProgramFileWin, ChecksTheProgramAndItsFolderFirst) {
  const auto missing = check_program_replaceable(dir_ / "none.exe");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "The program file " + path_text(dir_ / "none.exe") +
                                 " cannot be replaced: " + os_error_message(ERROR_FILE_NOT_FOUND) +
                                 ". Update Varnel the way it was installed, or move it to a folder you can write to.");
  EXPECT_FALSE(check_program_replaceable(dir_)) << "a folder is no program";
  write_file(program_, "program");
  EXPECT_TRUE(check_program_replaceable(program_));
  EXPECT_EQ(names(), std::set<std::wstring>{L"varnel.exe"}) << "the check leaves no file";
}

}  // namespace
}  // namespace varnel
