#pragma once
// What the user reads when the storage start-up fails, the same in every shell.

#include <string>
#include <string_view>

namespace varnel {

// A machine without a reachable credential store can still keep the data in a
// passphrase-protected folder; the failure says how.
inline constexpr std::string_view kNoSecretStoreHint =
    "To keep your data in a passphrase-protected folder instead, set VARNEL_DATA_DIR to that folder and start again.";

// "database init failed: {error}", followed on a line of its own by kNoSecretStoreHint when the
// credential store could not be reached. No final newline.
std::string start_failure_text(std::string_view error);

}  // namespace varnel
