#pragma once

// SipHash with 128-bit output and the perfect-hash placement of the asset table: the build
// step (config/assetgen) chooses the key and displacement pairs, the lookup uses them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vantrel_orvane_lib::perfect_hash {

struct Hash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};

// SipHash-c-d with 128-bit output (the reference algorithm) keyed with k0, k1.
template <int CompressionRounds, int FinalizationRounds>
Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);

inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash128<1, 3>(k0, k1, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

struct Hashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

// The path's bytes hashed with SipHash-1-3 keyed 0 and `key`: g and f1 from the first
// half, f2 from the second.
inline Hashes hashes_of(std::string_view path, std::uint64_t key) {
  const auto h = siphash13_128(0, key, path);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
}

// (d2 + f1 × d1 + f2) modulo 2^32.
constexpr std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1, std::uint32_t d2) {
  return d2 + f1 * d1 + f2;
}

// One pair of displacements for every this many records or part thereof.
inline constexpr std::size_t kRecordsPerPair = 5;

constexpr std::size_t pair_count(std::size_t records) { return (records + kRecordsPerPair - 1) / kRecordsPerPair; }

}  // namespace vantrel_orvane_lib::perfect_hash
