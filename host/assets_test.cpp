/*
 * Checks lookup, content types and decompression of the real embedded table against the built page
 * folder, and the failure path with a hand-made entry.
 */
#include "host/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace varnel {
namespace {

// Binary mode keeps line endings as stored; a file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Assets, RoutePathsFallBackToIndexHtml) {
  for (const char* path : {"/", "/settings/books", "/overview?month=2026-01", "/no/such/file.js", ""}) {
    const ServedAsset served = find_asset(path);
    EXPECT_EQ(served.asset->path, "/index.html") << path;
    EXPECT_EQ(served.content_type, "text/html; charset=utf-8") << path;
  }
}

TEST(Assets, EveryFileServesItsExactOriginalBytesAndType) {
  const std::filesystem::path dist = VARNEL_UI_DIST;
  bool saw_script = false;
  for (const auto& asset : embedded_assets()) {
    const ServedAsset served = find_asset(asset.path);
    // Compares addresses, so a path listed twice in the table fails here: the lookup returns the
    // first match.
    ASSERT_EQ(served.asset, &asset);
    auto raw = decompress_asset(asset);
    ASSERT_TRUE(raw) << raw.error();
    // substr(1) drops the leading slash; joining an absolute path would replace dist altogether.
    EXPECT_EQ(*raw, read(dist / std::string(asset.path).substr(1))) << asset.path;
    if (asset.path.ends_with(".js")) {
      saw_script = true;
      EXPECT_EQ(served.content_type, "text/javascript; charset=utf-8");
    }
  }
  // Without a script in the table the type check above would never run.
  EXPECT_TRUE(saw_script);
}

TEST(Assets, ContentTypeByExtension) {
  EXPECT_EQ(content_type_for("/assets/a.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/icon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/assets.d/noext"), "application/octet-stream");
}

TEST(Assets, DamagedTableIsReportedNotTrusted) {
  const EmbeddedAsset broken{"/x.js", "not brotli at all", 10};
  EXPECT_FALSE(decompress_asset(broken));
}

}  // namespace
}  // namespace varnel
