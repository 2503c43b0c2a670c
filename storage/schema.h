#pragma once
// The database schema as an ordered list of migrations. A migration's statements run one after
// another, each committing on its own; the schema version in the file header is raised to the
// migration's version only after all of them succeed. Forward-only: a released migration is never
// edited, and a version number is never reused.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace varnel {

struct Migration {
  std::int64_t version;
  std::string_view name;
  std::span<const std::string_view> statements;
};

// The version a database has once every migration below has run.
inline constexpr std::int64_t kSchemaVersion = 8;

extern const std::array<Migration, 8> MIGRATIONS;

}  // namespace varnel
