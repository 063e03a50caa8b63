#pragma once

// The build step that turns the web build's output into the compiled-in asset table, and
// the default window icon into raw pixels. Used by the orvane_assetgen host tool.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets.hpp"

namespace vantrel_orvane_lib::assetgen {

struct InputFile {
  std::string path;  // "/index.html"
  std::vector<std::uint8_t> content;
};

// Every regular file below `dir`, with its URL path, in byte order of the path.
std::vector<InputFile> read_directory(const std::string& dir);

// The exact bytes between the opening and the closing tag of each script element without a
// src attribute, in document order. Comments are skipped.
std::vector<std::string_view> inline_scripts(std::string_view html);

// "'sha256-<standard Base64>'", a script-src hash source.
std::string script_digest(std::string_view bytes);

// One Brotli stream declaring a 22-bit window.
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes, int quality);

// A key and displacement pairs that put every key in a slot of its own under the lookup of
// AssetTable::find_asset; slot_of[i] is the slot of keys[i].
struct Placement {
  std::uint64_t key = 0;
  std::vector<assets::DisplacementPair> displacements;
  std::vector<std::size_t> slot_of;
};
Placement place(const std::vector<std::string>& keys);

// C++ literal text for constant data.
std::string cpp_string_literal(std::string_view bytes);

// The generated source of an asset table: `AssetTable <function>()` in namespace `ns`;
// streams[i] is the compressed content of files[i].
std::string table_source(const std::vector<InputFile>& files, const std::vector<std::vector<std::uint8_t>>& streams,
                         std::string_view ns, std::string_view function);

// The generated source of a raw RGBA image: `config::RawImage <function>()` in namespace `ns`.
std::string image_source(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                         std::string_view ns, std::string_view function);

}  // namespace vantrel_orvane_lib::assetgen
