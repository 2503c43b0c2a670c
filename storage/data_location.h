#pragma once
// Where the data lives and in which storage mode the program runs. The rules are portable;
// the two platform lookups (the running executable, the per-user application-data folder)
// sit in one file per platform.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

inline constexpr std::string_view kDataDirVariable = "VARNEL_DATA_DIR";
inline constexpr std::string_view kPortableMarker = "Varnel-Portable.txt";
inline constexpr std::string_view kAppFolderName = "app.varnel.desktop";

struct DataLocation {
  bool portable = false;
  std::filesystem::path folder;  // portable mode only; installed mode finds its folder later
};

// The first rule that applies wins: a non-blank VARNEL_DATA_DIR (trimmed, used as given), then
// an entry named Varnel-Portable.txt beside the executable (its folder's "data"), otherwise
// installed mode. `data_dir_variable` is the variable's raw bytes, nullopt when unset.
DataLocation resolve_data_location(const std::optional<std::string>& data_dir_variable,
                                   const std::optional<std::filesystem::path>& executable);

// The same, for this process.
DataLocation resolve_data_location();

// The installed-mode folder: the per-user application-data folder joined with
// "app.varnel.desktop". Fails with the reason the base folder could not be found.
std::expected<std::filesystem::path, std::string> installed_data_folder();

// Platform lookups. The variable as UTF-8; on Windows nullopt also when it is not valid Unicode.
std::optional<std::string> data_dir_variable();
std::optional<std::filesystem::path> running_executable_path();
std::expected<std::filesystem::path, std::string> user_app_data_dir();

// True when `target`, with links resolved, names the data folder that holds `db_path` or
// anything inside it. Nothing the page names may be written there: the program's own files
// would be replaced while it keeps writing to the ones it has open.
bool inside_data_folder(const std::filesystem::path& target, const std::filesystem::path& db_path);

// The text trimmed of Unicode white space at both ends; nullopt when it is not valid UTF-8.
std::optional<std::string> trim_unicode_text(std::string_view text);

}  // namespace varnel
