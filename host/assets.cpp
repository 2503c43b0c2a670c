/*
 * Answers page requests from the embedded table. A request path loses its query or fragment, is
 * matched against the table, and falls back to the index page when nothing matches; the content
 * type is then taken from the file chosen. Decompression is a separate step on the entry returned,
 * so lookup alone never reads the compressed bytes.
 */
#include "host/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace varnel {
namespace {

const EmbeddedAsset* exact(std::string_view path) {
  for (const auto& a : embedded_assets()) {
    if (a.path == path) return &a;
  }
  return nullptr;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".webp", "image/webp"},
      {".wasm", "application/wasm"},
  }};
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // The dot must come after the last slash: in "/assets.d/noext" it belongs to a folder, so no
  // extension is read.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view ext = path.substr(dot);
    for (const auto& [e, type] : kTypes) {
      // Only the path's letters are folded, 'C' (67) to 'c' (99), so the extensions in kTypes must
      // be lower case.
      if (std::ranges::equal(e, ext, [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

ServedAsset find_asset(std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = exact(path);
  if (asset == nullptr) asset = exact("/index.html");
  // Typed by the file found, not the path asked for: "/no/such/file.js" gets the HTML type.
  return {asset, content_type_for(asset->path)};
}

std::expected<std::string, std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.raw_size, '\0');
  // Goes in as the buffer's capacity and comes back as the bytes produced, so a short result is
  // caught below too.
  size_t out_size = out.size();
  const auto rc = BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const uint8_t*>(asset.brotli.data()),
                                          &out_size, reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.raw_size) {
    return std::unexpected("embedded file " + std::string(asset.path) + " is damaged");
  }
  return out;
}

}  // namespace varnel
