#pragma once
// Serving the embedded page: path lookup with the single-page fallback, content types and
// decompression. Both shells (window and browser mode) serve through here.

#include <expected>
#include <string>
#include <string_view>

#include "host/asset_table.h"

namespace varnel {

struct ServedAsset {
  const EmbeddedAsset* asset;     // never null
  std::string_view content_type;  // from the served file's extension
};

// Finds the file for a request path ("/", "/assets/x.js", "/settings/books?x=1"). A path that
// names no file is answered with "/index.html" so the page's router can take the route.
ServedAsset find_asset(std::string_view request_path);

// The content type for a file path, by extension; unknown extensions are octet streams.
std::string_view content_type_for(std::string_view path);

// The original bytes of an asset. Fails only if the table is damaged.
std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace varnel
