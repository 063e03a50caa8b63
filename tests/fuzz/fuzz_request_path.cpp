// Any request path resolves to a stored file of the table (the page at worst), never to
// anything else and never crashes.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/assets.hpp"

namespace vantrel_orvane_lib::assets::testing {
AssetTable fixture_assets();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel_orvane_lib::assets;
  static const AssetTable table = testing::fixture_assets();
  const std::string_view path(reinterpret_cast<const char*>(data), size);

  if (const AssetRecord* record = table.find_asset(path)) {
    if (record->path != path) std::abort();
  }
  const auto digests = table.script_digests_for(path);
  if (digests.size() < table.global_digests.size()) std::abort();

  const auto response = resolve_request(table, path);
  if (!response) std::abort();  // the fixture stores /index.html
  const AssetRecord* resolved = table.find_asset(response->resolved_path);
  if (resolved == nullptr) std::abort();
  if (response->content_security_policy.has_value() != response->resolved_path.ends_with(".html")) std::abort();
  return 0;
}
