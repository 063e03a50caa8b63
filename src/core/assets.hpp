#pragma once

// The stored web assets. `embedded_assets()` is the table compiled into this program (built
// by config/assetgen from the web build); the shell serves its scheme with
//   auto response = assets::resolve_request(table, uri_path);  // nothing: answer 404
// and sends response->content_security_policy as the Content-Security-Policy header when set.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_orvane_lib::assets {

struct AssetRecord {
  std::string_view path;                 // "/index.html", "/assets/index-xxxx.js"
  std::span<const std::uint8_t> stream;  // one Brotli stream
};

struct DisplacementPair {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct PerfectHashIndex {
  std::uint64_t key;
  std::span<const DisplacementPair> displacements;
};

struct PageDigests {
  std::string_view page;
  std::span<const std::string_view> digests;
};

// The stored web assets. Points into constant data generated at build time; never copies.
struct AssetTable {
  PerfectHashIndex index;
  std::span<const AssetRecord> records;  // slot order
  std::span<const std::string_view> global_digests;
  PerfectHashIndex page_index;
  std::span<const PageDigests> pages;  // slot order

  // Exact lookup: no case folding, no normalisation. No allocation.
  const AssetRecord* find_asset(std::string_view path) const;
  // The decompressed content; nothing when the stream is corrupt.
  std::optional<std::vector<std::uint8_t>> asset_bytes(const AssetRecord& record) const;
  // Every global digest, then the page's own inline-script digests when it has any.
  std::vector<std::string_view> script_digests_for(std::string_view page_path) const;

  // The same constant data.
  bool operator==(const AssetTable& other) const;
};

// The table compiled into this program.
AssetTable embedded_assets();

// What the shell sends for one request of its scheme.
struct AssetResponse {
  std::string resolved_path;
  std::vector<std::uint8_t> body;
  std::string mime_type;
  std::optional<std::string> content_security_policy;  // HTML only
};

// Requests longer than this are answered with the page without being looked up.
inline constexpr std::size_t kMaxRequestPath = 4096;

// Resolves a request path of the scheme ("/", "/documents/42", "/assets/x.js") with the
// index fallback; nothing when not even "/index.html" is stored or its stream is corrupt.
// Percent-escapes are decoded; a query or fragment is ignored; nothing is read from disk.
std::optional<AssetResponse> resolve_request(const AssetTable& table, std::string_view url_path);

// text/html, text/javascript and text/css by extension; other types by extension or content.
std::string mime_type_for(std::string_view path, std::span<const std::uint8_t> content);

// The policy (directives separated by ';', sources by spaces) with `script_hashes` appended to
// script-src after 'self'; the directives are joined by "; ".
std::string policy_with_script_hashes(std::string_view policy, std::span<const std::string_view> script_hashes);

}  // namespace vantrel_orvane_lib::assets
