#pragma once
// The storage start-up hook: decides the mode and data folder, creates the folder, and opens
// the database where that needs no passphrase. Its error text is shown as
// "database init failed: {error}" and ends the process.

#include <expected>
#include <memory>
#include <string>

#include "storage/storage_state.h"

namespace varnel {

std::expected<std::unique_ptr<StorageState>, std::string> start_storage();

}  // namespace varnel
