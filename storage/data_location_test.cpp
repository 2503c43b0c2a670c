// Which folder and mode a start picks, and where installed mode keeps its data.

#include "storage/data_location.h"

#include <gtest/gtest.h>

#include <fstream>

#include "storage/key_test_support.h"
#include "storage/test_database.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Runs the location rules through two tables of cases, one for the choice of mode and folder, one
// for the installed folder under the XDG rules, plus single tests for an unusable executable path
// and for the lookup of the running program. The mode cases build a small application folder on
// disk, because the marker is looked up there. The installed cases only set environment variables
// and compare the path that is put together from them.
enum class Marker { none, file, folder };

// One start: the variable's raw value (nullopt is unset, which differs from empty), the kind of
// marker beside the executable, and the mode and folder expected.
struct LocationCase {
  const char* name;
  // Makes GoogleTest print the case's name on failure instead of the object's bytes.
  friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }
  std::optional<std::string> variable;
  Marker marker;
  bool portable;
  std::string folder;  // "<exe>/" stands for the executable's folder
};

class ResolveDataLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ResolveDataLocation, PicksModeAndFolder) {
  const LocationCase& c = GetParam();
  test::TempDir dir;
  const fs::path exe_folder = dir / "app";
  fs::create_directories(exe_folder);
  // Only the entry's presence counts, so the content is arbitrary and a folder of that name does
  // as well.
  if (c.marker == Marker::file) std::ofstream(exe_folder / "Varnel-Portable.txt") << "anything";
  if (c.marker == Marker::folder) fs::create_directory(exe_folder / "Varnel-Portable.txt");

  // The executable itself is never created; the rules use only its parent folder.
  const DataLocation got = resolve_data_location(c.variable, exe_folder / "varnel");
  EXPECT_EQ(got.portable, c.portable);
  std::string expected = c.folder;
  // The temporary folder is known only at run time. The prefix is six characters long, so
  // "<exe>/data" leaves "data", which is joined to the real folder.
  if (expected.starts_with("<exe>/")) expected = (exe_folder / expected.substr(6)).string();
  EXPECT_EQ(got.folder.string(), expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The cases with a bad or blank variable come both without a marker, giving installed
// mode, and with one, giving portable mode.
INSTANTIATE_TEST_SUITE_P(
    Rules, ResolveDataLocation,
    ::testing::Values(LocationCase{"NothingSetMeansInstalled", std::nullopt, Marker::none, false, ""},
                      LocationCase{"EmptyVariableIsIgnored", "", Marker::none, false, ""},
                      LocationCase{"BlankVariableIsIgnored", "  ", Marker::none, false, ""},
                      LocationCase{"TabsAndNewlinesAreBlank", "\t\n \r", Marker::none, false, ""},
                      LocationCase{"UnicodeSpacesAreBlank", "\u3000\u00a0 \u2003", Marker::none, false, ""},
                      LocationCase{"InvalidUnicodeIsIgnored", "/tmp/\xff\xfe", Marker::none, false, ""},
                      LocationCase{"VariableIsTrimmed", "  /srv/varnel data \t", Marker::none, true,
                                   "/srv/varnel data"},
                      LocationCase{"RelativeVariableStaysRelative", "books/2024", Marker::none, true, "books/2024"},
                      LocationCase{"MarkerFileSelectsPortable", std::nullopt, Marker::file, true, "<exe>/data"},
                      LocationCase{"MarkerFolderSelectsPortable", std::nullopt, Marker::folder, true, "<exe>/data"},
                      LocationCase{"BlankVariableFallsToMarker", " ", Marker::file, true, "<exe>/data"},
                      LocationCase{"InvalidUnicodeFallsToMarker", "\xc0\xaf", Marker::file, true, "<exe>/data"},
                      LocationCase{"VariableWinsOverMarker", "/elsewhere", Marker::folder, true, "/elsewhere"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveDataLocationWithoutExecutable, UnknownOrParentlessExecutableMeansInstalled) {
  EXPECT_FALSE(resolve_data_location(std::nullopt, std::nullopt).portable);
  // A bare file name has no parent folder in which to look for a marker.
  EXPECT_FALSE(resolve_data_location(std::nullopt, fs::path("varnel")).portable);
  // The variable is tried first, so it works even when the executable is unknown.
  EXPECT_EQ(resolve_data_location(std::string("/d"), std::nullopt).folder, fs::path("/d"));
}

TEST(RunningExecutable, IsThisTestProgram) {
  const auto exe = running_executable_path();
  ASSERT_TRUE(exe.has_value());
  // Tied to the test binary's name: renaming that build target breaks this line.
  EXPECT_EQ(exe->filename(), "storage_tests");
  EXPECT_TRUE(exe->is_absolute());
}

// The two variables as the process would see them, nullptr meaning unset, and the full folder
// expected.
struct FolderCase {
  const char* name;
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }
  const char* xdg_data_home;
  const char* home;
  std::string expected;
};

class InstalledDataFolder : public ::testing::TestWithParam<FolderCase> {};

// HOME is set to a non-empty value in each case, so the fallback to the user database is not
// reached and the result does not depend on the account running the tests.
TEST_P(InstalledDataFolder, FollowsTheXdgRules) {
  test::ScopedEnv env;
  env.set("XDG_DATA_HOME", GetParam().xdg_data_home);
  env.set("HOME", GetParam().home);
  const auto folder = installed_data_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(folder->string(), GetParam().expected);
}

// The folders need not exist, since the lookup only joins paths. In the last case "data" is
// relative, so it is passed over and /h/.local/share is used.
INSTANTIATE_TEST_SUITE_P(
    Rules, InstalledDataFolder,
    ::testing::Values(FolderCase{"XdgDataHome", "/x/data", "/h", "/x/data/app.varnel.desktop"},
                      FolderCase{"UnsetFallsToHome", nullptr, "/h", "/h/.local/share/app.varnel.desktop"},
                      FolderCase{"EmptyFallsToHome", "", "/h", "/h/.local/share/app.varnel.desktop"},
                      FolderCase{"RelativeIsIgnored", "data", "/h", "/h/.local/share/app.varnel.desktop"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace varnel
