/*
 * Checks the stored asset table from lookup to finished response. A path is looked up exactly in
 * the table, while resolve_request adds the tolerant part: decoding, fallbacks, MIME type and, for
 * HTML, a policy with the script digests. The fixture table is compared with the directory it was
 * generated from, so table and directory must belong to the same build. Further tests cover an
 * empty table, damaged streams and the embedded web build.
 */
#include "core/assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/perfect_hash.hpp"
#include "security.hpp"

namespace vantrel_orvane_lib::assets {
namespace testing {
AssetTable fixture_assets();
AssetTable empty_assets();
}  // namespace testing

namespace {

namespace fs = std::filesystem;

// The first two digests belong to the inline scripts of /index.html, in document order; the other
// two belong to script files and apply to every page.
constexpr std::string_view kThemeDigest = "'sha256-xFBD3CokEpffRV7bda7cPT4k732pTOMTiF/iXyl7boA='";
constexpr std::string_view kSecondInlineDigest = "'sha256-SxnEmuTlH14l4k+H1wE7AAmaPgZk3Fq+yMkXA6nUbbA='";
constexpr std::string_view kAppDigest = "'sha256-b0wRP1l0lEIqepjFcKQDB8dAOfMM9dfLe8+hte1QwXg='";
constexpr std::string_view kChunkDigest = "'sha256-PKTnhtjh39t1S9p87J1h97AGvo2DgWVHp0QarxkcAJU='";

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as empty,
// so a comparison with a non-empty asset then fails.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(AssetTable, EveryFixtureFileIsStoredAndComesBackByteForByte) {
  const auto table = testing::fixture_assets();
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(ORVANE_FIXTURE_WEB_DIR)) {
    if (entry.is_regular_file())
      on_disk.insert("/" + fs::relative(entry.path(), ORVANE_FIXTURE_WEB_DIR).generic_string());
  }
  // Equal counts, together with the loop's checks that each path is on disk and that its lookup
  // returns that very record, prove that table and directory hold the same files without
  // duplicates.
  ASSERT_EQ(table.records.size(), on_disk.size());
  EXPECT_EQ(table.index.displacements.size(), perfect_hash::pair_count(table.records.size()));

  for (const auto& record : table.records) {
    SCOPED_TRACE(record.path);
    EXPECT_TRUE(on_disk.contains(std::string(record.path)));
    EXPECT_EQ(table.find_asset(record.path), &record);
    // Every stream declares a 22-bit window (WBITS = 17 + 5).
    ASSERT_FALSE(record.stream.empty());
    // 0x0B is binary 1011: the lowest bit is set and the three bits above it hold 5, which is
    // added to 17. The ASSERT before it guarantees that there is a first byte.
    EXPECT_EQ(record.stream[0] & 0x0F, 0x0B);
    const auto bytes = table.asset_bytes(record);
    ASSERT_TRUE(bytes.has_value());
    // substr(1) drops the leading slash; with it the right side would be an absolute path and
    // operator/ would discard the fixture directory.
    EXPECT_EQ(*bytes, read_file(fs::path(ORVANE_FIXTURE_WEB_DIR) / std::string(record.path.substr(1))));
  }
  // Random bytes do not shrink, yet are stored compressed and restored exactly.
  const auto* font = table.find_asset("/fonts/icons.woff2");
  ASSERT_NE(font, nullptr);
  EXPECT_GT(font->stream.size(), 2048u);
}

// find_asset does no clean-up at all: case, slashes, dots, percent escapes and queries all count
// as part of the key. Several of these paths do resolve through resolve_request, which prepares
// them first.
TEST(AssetTable, LookupIsExact) {
  const auto table = testing::fixture_assets();
  for (std::string_view miss : {"/INDEX.HTML", "/index.html/", "index.html", "", "/", "/index.htm", "//index.html",
                                "/assets/../index.html", "/images/logo%20one.svg", "/index.html?x=1"}) {
    EXPECT_EQ(table.find_asset(miss), nullptr) << miss;
  }
  // The explicit length 12 keeps the NUL after the 11 characters of the path; without it the view
  // would stop early and find the page.
  EXPECT_EQ(table.find_asset(std::string_view("/index.html\0", 12)), nullptr);
}

// With no displacements there is nothing to reduce a hash by, so a lookup must return null before
// any modulo. Without a stored /index.html even the last fallback is missing, and no response
// results.
TEST(AssetTable, EmptyTableFindsNothing) {
  const auto table = testing::empty_assets();
  EXPECT_TRUE(table.index.displacements.empty());
  EXPECT_TRUE(table.records.empty());
  EXPECT_EQ(table.find_asset("/index.html"), nullptr);
  EXPECT_TRUE(table.script_digests_for("/index.html").empty());
  EXPECT_FALSE(resolve_request(table, "/").has_value());
}

TEST(AssetTable, ScriptDigestsAreTheGlobalOnesThenThePagesInlineScripts) {
  const auto table = testing::fixture_assets();
  const std::vector<std::string_view> globals{kAppDigest, kChunkDigest};
  EXPECT_EQ(table.script_digests_for("/index.html"),
            (std::vector<std::string_view>{kAppDigest, kChunkDigest, kThemeDigest, kSecondInlineDigest}));
  EXPECT_EQ(table.script_digests_for("/about.html"), globals);
  // The digests follow the path as given, without fallback: this one is no stored page and gets
  // the global digests alone.
  EXPECT_EQ(table.script_digests_for("/documents/42"), globals);
  // A SHA-256 value is 32 bytes, so 44 base64 characters; "sha256-" adds 7 and the two quotes 2,
  // which makes 53.
  for (auto digest : table.script_digests_for("/index.html")) EXPECT_EQ(digest.size(), 53u);
}

// A stream counts as valid only if it ends exactly at its last byte: one byte less or one zero
// byte more is refused, just like bytes that form no stream.
TEST(AssetTable, CorruptStreamsAreRefused) {
  const auto table = testing::fixture_assets();
  const auto* page = table.find_asset("/index.html");
  ASSERT_NE(page, nullptr);
  std::vector<std::uint8_t> truncated(page->stream.begin(), page->stream.end() - 1);
  std::vector<std::uint8_t> trailing(page->stream.begin(), page->stream.end());
  trailing.push_back(0);
  std::vector<std::uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF};
  for (const std::vector<std::uint8_t>* stream : {&truncated, &trailing, &garbage}) {
    EXPECT_FALSE(table.asset_bytes(AssetRecord{"/x", *stream}).has_value());
  }
}

TEST(ResolveRequest, PathsAndFallbacks) {
  const auto table = testing::fixture_assets();
  struct Case {
    std::string url_path;
    std::string_view resolved;
    std::string_view mime;
  };
  // A path that is not stored as such is tried with ".html", then with "/index.html", and ends at
  // the root page: /about finds /about.html, /docs finds /docs/index.html, /documents/42 gets
  // /index.html. Query and fragment are cut off, a missing leading slash is added, and percent
  // escapes are decoded, a malformed one leading to the page. The last two paths exceed
  // kMaxRequestPath, by 1 and by 14 characters.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/index.html", "/docs/index.html", "text/html"},
      {"/documents/42", "/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.js?v=2#top", "/assets/app.js", "text/javascript"},
      {"assets/style.css", "/assets/style.css", "text/css"},
      {"/images/logo%20one.svg", "/images/logo one.svg", "image/svg+xml"},
      {"/fonts/icons.woff2", "/fonts/icons.woff2", "font/woff2"},
      {"/site.webmanifest", "/site.webmanifest", "application/manifest+json"},
      {"/beep", "/beep", "audio/wav"},
      {"/empty.txt", "/empty.txt", "text/plain"},
      // Nothing outside the table, never a crash: the page instead.
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html"},
      {"/assets/%2", "/index.html", "text/html"},
      {"/assets/%zz.js", "/index.html", "text/html"},
      {"/assets/app.js%00", "/index.html", "text/html"},
      {"/ASSETS/APP.JS", "/index.html", "text/html"},
      {"//assets/app.js", "/index.html", "text/html"},
      {"/assets/app.js/", "/index.html", "text/html"},
      {"/assets\\app.js", "/index.html", "text/html"},
      {"/" + std::string(kMaxRequestPath, 'a'), "/index.html", "text/html"},
      {"/assets/app.js" + std::string(kMaxRequestPath, '/'), "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters because the last two paths are very long.
    SCOPED_TRACE(c.url_path.substr(0, 60));
    const auto response = resolve_request(table, c.url_path);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->resolved_path, c.resolved);
    EXPECT_EQ(response->mime_type, c.mime);
    EXPECT_EQ(response->content_security_policy.has_value(), std::string_view(c.mime) == "text/html");
    // asset_bytes returns an optional, so the comparison also fails if the stored stream cannot be
    // restored.
    EXPECT_EQ(response->body, table.asset_bytes(*table.find_asset(c.resolved)));
  }
}

TEST(ResolveRequest, HtmlCarriesThePolicyWithThePageDigests) {
  const auto table = testing::fixture_assets();
  // This path falls back to /index.html, and the policy carries that page's inline digests: they
  // must be taken for the resolved path, since the requested one would give only the global
  // digests and the page's inline scripts would be blocked.
  const auto page = resolve_request(table, "/documents/42");
  ASSERT_TRUE(page && page->content_security_policy);
  EXPECT_EQ(*page->content_security_policy,
            "default-src 'self' asset:; script-src 'self' " + std::string(kAppDigest) + " " +
                std::string(kChunkDigest) + " " + std::string(kThemeDigest) + " " + std::string(kSecondInlineDigest) +
                "; style-src 'self' 'unsafe-inline'; font-src 'self' orvane: asset: http://asset.localhost "
                "https://asset.localhost data:; connect-src 'self' http://localhost:* ws://localhost:* "
                "https://*.vantrel.fr wss://*.vantrel.fr; img-src 'self' data: asset: http://asset.localhost "
                "https://asset.localhost https:; media-src 'self' asset: http://asset.localhost "
                "https://asset.localhost http://localhost:* https://*.vantrel.fr");
  const auto about = resolve_request(table, "/about");
  ASSERT_TRUE(about && about->content_security_policy);
  // The style-src directive follows directly on the last global digest, so no page digest stands
  // between them.
  EXPECT_NE(about->content_security_policy->find(std::string(kChunkDigest) + "; style-src"), std::string::npos);
  EXPECT_EQ(about->content_security_policy->find(kThemeDigest), std::string::npos);
}

TEST(ContentSecurityPolicy, HashesJoinScriptSrcOnly) {
  const std::vector<std::string_view> hashes{"'sha256-A'", "'sha256-B'"};
  struct Case {
    std::string_view policy;
    std::string_view expected;
  };
  // Spaces around directives are normalized. 'self' is added only when script-src lacks it, and a
  // policy without script-src gets one at the end, because default-src alone would not admit the
  // hashes.
  const Case cases[] = {
      {"default-src 'self';script-src 'self' ;  style-src 'unsafe-inline'",
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'unsafe-inline'"},
      {"script-src https://x", "script-src https://x 'self' 'sha256-A' 'sha256-B'"},
      {"default-src 'self'", "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'"},
  };
  for (const auto& c : cases) EXPECT_EQ(policy_with_script_hashes(c.policy, hashes), c.expected);
  EXPECT_EQ(policy_with_script_hashes("script-src 'self'; img-src https:", {}), "script-src 'self'; img-src https:");
}

TEST(MimeTypes, ByExtensionThenContent) {
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
  // The four zero bytes are the RIFF size field; the format name follows at offset 8, so "RIFF"
  // alone does not identify the image.
  const std::vector<std::uint8_t> webp{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  const std::vector<std::uint8_t> none;
  // The checks with empty content must be settled by the extension, whose case does not matter.
  EXPECT_EQ(mime_type_for("/a/INDEX.HTML", none), "text/html");
  EXPECT_EQ(mime_type_for("/a.mjs", none), "text/javascript");
  EXPECT_EQ(mime_type_for("/favicon.png", none), "image/png");
  EXPECT_EQ(mime_type_for("/x.webp", none), "image/webp");
  EXPECT_EQ(mime_type_for("/serve.json", none), "application/json");
  EXPECT_EQ(mime_type_for("/icon", png), "image/png");
  EXPECT_EQ(mime_type_for("/picture", webp), "image/webp");
  // The dot belongs to a directory, not to the file name, so there is no extension, and empty
  // content leaves the generic type.
  EXPECT_EQ(mime_type_for("/.js/blob", none), "application/octet-stream");
}

TEST(EmbeddedAssets, TheWebBuildIsStoredWithItsPage) {
  const auto table = embedded_assets();
  const auto page = resolve_request(table, "/");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->resolved_path, "/index.html");
  EXPECT_NE(text_of(page->body).find("<div id=\"root\">"), std::string::npos);
  std::size_t scripts = 0;
  for (const auto& record : table.records) {
    EXPECT_EQ(table.find_asset(record.path), &record);
    // The bool adds 0 or 1. The count must equal the number of global digests, one for each .js
    // file, so leaving out repeated digests in the generator would break this check.
    scripts += record.path.ends_with(".js");
  }
  EXPECT_EQ(table.global_digests.size(), scripts);
  EXPECT_EQ(table.index.displacements.size(), perfect_hash::pair_count(table.records.size()));
}

}  // namespace
}  // namespace vantrel_orvane_lib::assets
