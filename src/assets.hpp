#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_orvane_lib::assets {

struct AssetRecord {
  std::string_view path;               // "/index.html", "/assets/index-xxxx.js"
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

  const AssetRecord* find_asset(std::string_view path) const;
  // The decompressed content; nothing when the stream is corrupt.
  std::optional<std::vector<std::uint8_t>> asset_bytes(const AssetRecord& record) const;
  std::vector<std::string_view> script_digests_for(std::string_view page_path) const;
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

// Resolves a request path of the scheme ("/", "/documents/42", "/assets/x.js") with the
// index fallback; nothing when not even "/index.html" is stored.
std::optional<AssetResponse> resolve_request(const AssetTable& table, std::string_view url_path);

}  // namespace vantrel_orvane_lib::assets
