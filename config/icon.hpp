#pragma once

// The default window icon: icons/32x32.png decoded at build time (orvane_assetgen icon).

#include <algorithm>
#include <cstdint>
#include <span>

namespace vantrel_orvane_lib::config {

// RGBA, 8 bits per channel, straight alpha, rows top to bottom; borrowed constant data.
struct RawImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> pixels;

  bool operator==(const RawImage& other) const {
    return width == other.width && height == other.height && pixels.size() == other.pixels.size() &&
           (pixels.data() == other.pixels.data() || std::equal(pixels.begin(), pixels.end(), other.pixels.begin()));
  }
};

RawImage default_window_icon();

}  // namespace vantrel_orvane_lib::config
