#pragma once
// Serving the embedded page: path lookup with the single-page fallback, content types and
// decompression. Both shells (window and browser mode) serve through here.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "host/asset_table.h"

namespace varnel {

struct HttpHeader {
  std::string_view name;
  std::string_view value;
};

// Every page file is served with these, by both shells. The policy comes first: browser mode
// sends the other two with every answer, not only with page files.
inline constexpr std::array<HttpHeader, 3> kSecurityHeaders = {{
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
     "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
}};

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
