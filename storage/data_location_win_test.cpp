// The platform lookups on Windows.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "bridge/path_text.h"
#include "storage/data_location.h"
#include "storage/key_test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Runs the Windows lookups against the real system: the path of the test program, the roaming
// folder, and the data folder variable, including text outside ASCII and text that is not valid
// Unicode.
TEST(DataLocationWin, ExecutableAndRoamingFolder) {
  const auto exe = running_executable_path();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), fs::path("storage_tests.exe"));

  const auto roaming = user_app_data_dir();
  ASSERT_TRUE(roaming) << roaming.error();
  EXPECT_TRUE(roaming->is_absolute());
  EXPECT_TRUE(fs::is_directory(*roaming));
  EXPECT_EQ(installed_data_folder().value(), *roaming / "app.varnel.desktop");
}

TEST(DataLocationWin, VariableIsReadAsUnicode) {
  test::ScopedEnv env;
  // The escapes are UTF-8 for U+00FC and U+20B9, the characters expected in the wide path below.
  env.set("VARNEL_DATA_DIR", "  D:\\M\xC3\xBCller data\\\xE2\x82\xB9 \t");
  // The lookup returns the value with its blanks; trimming happens only in resolve_data_location.
  EXPECT_EQ(data_dir_variable(), std::optional<std::string>("  D:\\M\xC3\xBCller data\\\xE2\x82\xB9 \t"));
  const DataLocation location = resolve_data_location();
  EXPECT_TRUE(location.portable);
  EXPECT_EQ(location.folder.native(), std::wstring(L"D:\\M\u00FCller data\\\u20B9"));

  env.set("VARNEL_DATA_DIR", nullptr);
  EXPECT_EQ(data_dir_variable(), std::nullopt);
  // A lone surrogate is no Unicode: as if unset.
  const wchar_t broken[] = {L'C', L':', static_cast<wchar_t>(0xDC00), 0};
  // Set through the wide call because the broken value is a UTF-16 sequence with no valid UTF-8
  // form.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"VARNEL_DATA_DIR", broken));
  EXPECT_EQ(data_dir_variable(), std::nullopt);
  ::SetEnvironmentVariableW(L"VARNEL_DATA_DIR", nullptr);
}

}  // namespace
}  // namespace varnel
