#pragma once
// The SQL functions the transaction search calls, registered on every connection open_database
// makes (they live in the connection, not the file, so an older program opening the file sees
// nothing new):
//   varnel_fold(text)          fold_text of the text; NULL stays NULL
//   varnel_has_tag(tags, tag)  1 when has_tag, else 0; a NULL argument gives 0
//   varnel_tag_keys(tags)      tag_keys of the field; NULL stays NULL

#include <expected>
#include <string>

#include <sqlite3.h>

namespace varnel {

// Fails with "could not register search functions: {reason}".
std::expected<void, std::string> register_search_functions(sqlite3* db);

}  // namespace varnel
