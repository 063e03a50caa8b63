// One scenario of the stored assets, measured between callgrind's collection toggles so that
// the instruction count is the scenario's alone (bench/assets.sh runs it under callgrind).
//   orvane_asset_bench lookup   find_asset("/index.html") and asset_bytes of the page
//   orvane_asset_bench request  resolve_request("/") as the scheme handler does: page and policy
//   orvane_asset_bench bundle   resolve_request of the largest script

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>

#include "core/assets.hpp"

using namespace vantrel_orvane_lib::assets;

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "lookup";
  const AssetTable table = embedded_assets();
  const AssetRecord* largest_script = nullptr;
  for (const auto& record : table.records) {
    if (record.path.ends_with(".js") &&
        (largest_script == nullptr || record.stream.size() > largest_script->stream.size())) {
      largest_script = &record;
    }
  }
  std::size_t bytes = 0;
  if (std::strcmp(scenario, "lookup") == 0) {
    CALLGRIND_TOGGLE_COLLECT;
    const AssetRecord* page = table.find_asset("/index.html");
    const auto body = page ? table.asset_bytes(*page) : std::nullopt;
    CALLGRIND_TOGGLE_COLLECT;
    bytes = body ? body->size() : 0;
  } else if (std::strcmp(scenario, "request") == 0) {
    CALLGRIND_TOGGLE_COLLECT;
    const auto response = resolve_request(table, "/");
    CALLGRIND_TOGGLE_COLLECT;
    bytes = response ? response->body.size() : 0;
  } else if (std::strcmp(scenario, "bundle") == 0 && largest_script != nullptr) {
    const std::string path(largest_script->path);
    CALLGRIND_TOGGLE_COLLECT;
    const auto response = resolve_request(table, path);
    CALLGRIND_TOGGLE_COLLECT;
    bytes = response ? response->body.size() : 0;
  } else {
    std::fprintf(stderr, "usage: orvane_asset_bench lookup|request|bundle\n");
    return 2;
  }
  std::printf("%zu\n", bytes);
  return bytes > 0 ? 0 : 1;
}
