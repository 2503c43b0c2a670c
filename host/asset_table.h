#pragma once
// The page files built into the executable: request path -> Brotli bytes.
// The table itself is generated at build time by tools/embed_assets.

#include <cstddef>
#include <span>
#include <string_view>

namespace varnel {

struct EmbeddedAsset {
  std::string_view path;    // "/index.html", "/assets/index-abc123.js"
  std::string_view brotli;  // compressed bytes
  std::size_t raw_size;     // size after decompression
};

std::span<const EmbeddedAsset> embedded_assets();

}  // namespace varnel
