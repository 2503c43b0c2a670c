/*
 * Runs the lookup against a registry key and folder made for each test, then tries to start what
 * it found. The fixture records under the current user, so these finds come from the second root
 * that find_webview2_runtime looks at. The DLL is a text file, enough for the lookup, which checks
 * that the file exists, but not for loading.
 */
#include "host/webview2_runtime_win.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/webview2_rules.h"

namespace varnel {
namespace {

// A registry key and a folder of the test's own, removed afterwards.
class RuntimeLookup : public ::testing::Test {
 protected:
  // The process number and test name keep runs at the same time apart.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    key_ = L"Software\\VarnelTests\\" + std::filesystem::path(info->name()).wstring() + L"-" +
           std::to_wstring(GetCurrentProcessId());
    folder_ = std::filesystem::temp_directory_path() /
              ("varnel-runtime-" + std::to_string(GetCurrentProcessId()) + "-" + info->name());
    // Clears what an earlier run that was cut short may have left under the same name.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // Names the 32-bit view again, since the key was created there.
    RegDeleteKeyExW(HKEY_CURRENT_USER, key_.c_str(), KEY_WOW64_32KEY, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Records `folder` as the runtime's, through the same 32-bit view the installer uses.
  void record(const std::filesystem::path& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring value = folder.wstring();
    // The size is in bytes and must include the ending zero, hence the one added.
    EXPECT_EQ(RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // A runtime folder named by its version, with (or without) the runtime's file in place.
  std::filesystem::path runtime_folder(const std::string& version, bool with_dll) {
    const auto folder = folder_ / "Application" / version;
    std::filesystem::create_directories(folder / "EBWebView" / "x64");
    if (with_dll) std::ofstream(folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll") << "not a dll";
    return folder;
  }

  std::wstring key_;
  std::filesystem::path folder_;
};

TEST_F(RuntimeLookup, NothingRecordedIsMissing) {
  const auto found = find_webview2_runtime(key_.c_str());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), RuntimeProblem::missing);
}

TEST_F(RuntimeLookup, FindsTheRecordedRuntimeAndItsVersion) {
  const auto folder = runtime_folder("130.0.2903.40", true);
  record(folder);
  const auto found = find_webview2_runtime(key_.c_str());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->dll, folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
  EXPECT_EQ(found->version, (std::array<unsigned, 4>{130, 0, 2903, 40}));
}

// Each record call overwrites the same value, so the three cases run one after another on a single
// key.
TEST_F(RuntimeLookup, AnUninstalledOrUnreadableRuntimeIsMissingAndAnOldOneTooOld) {
  record(runtime_folder("130.0.2903.40", false));
  EXPECT_EQ(find_webview2_runtime(key_.c_str()).error(), RuntimeProblem::missing) << "value left behind";
  // The DLL is in place here, so the folder's name alone makes the lookup fail.
  record(runtime_folder("not-a-version", true));
  EXPECT_EQ(find_webview2_runtime(key_.c_str()).error(), RuntimeProblem::missing);
  // One build below the minimum, with the file present, so age is the sole reason left.
  record(runtime_folder("86.0." + std::to_string(kMinimumRuntimeBuild - 1) + ".0", true));
  EXPECT_EQ(find_webview2_runtime(key_.c_str()).error(), RuntimeProblem::too_old);
}

// The lookup succeeds and the load is what fails, before the null handler or the data folder is
// used.
TEST_F(RuntimeLookup, AFileThatIsNoRuntimeIsAFailureCodeNotACrash) {
  const auto folder = runtime_folder("130.0.2903.40", true);
  record(folder);
  const auto found = find_webview2_runtime(key_.c_str());
  ASSERT_TRUE(found);
  const HRESULT result = create_webview2_environment(*found, folder_ / "udf", nullptr);
  EXPECT_TRUE(FAILED(result));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "udf")) << "nothing is written before a runtime answers";
}

TEST(RuntimeLookupHere, ThisMachineHasNoWebView2Runtime) {
  // The test machines have none; the program must then offer browser mode.
  const auto found = find_webview2_runtime();
  // Uses the real key, so this fails on a computer that has the runtime.
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), RuntimeProblem::missing);
}

}  // namespace
}  // namespace varnel
