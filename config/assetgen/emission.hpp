#pragma once

// The generated sources: the asset table with its compressed streams, and raw images.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan.hpp"

namespace vantrel_orvane_lib::assetgen {

// One Brotli stream declaring a 22-bit window.
std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes, int quality);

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
