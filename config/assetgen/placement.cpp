/*
 * Finds a perfect-hash placement by trial. place draws keys from a fixed sequence and hands each
 * to try_place, which groups the texts into buckets and seeks one displacement pair per bucket
 * that sends its members to free slots. There are as many slots as texts, so a success leaves no
 * gaps. A failed attempt leaves partial results in the Placement, and the next one resets them.
 */
#include "placement.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>

#include "core/perfect_hash.hpp"

namespace vantrel_orvane_lib::assetgen {

namespace {

// SplitMix64: a fixed sequence of keys, so that the same input gives the same table.
std::uint64_t next_key(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

bool try_place(const std::vector<std::string>& keys, std::uint64_t key, Placement& out) {
  const std::size_t n = keys.size();
  const std::size_t bucket_count = perfect_hash::pair_count(n);
  std::vector<perfect_hash::Hashes> hashes;
  hashes.reserve(n);
  for (const auto& k : keys) hashes.push_back(perfect_hash::hashes_of(k, key));

  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets need several free slots at once, so they go first while the table is still
  // empty. The stable sort keeps equal sizes in index order, which makes the result repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr std::size_t kFree = SIZE_MAX;
  std::vector<std::size_t> slots(n, kFree);
  // Holds the generation that last claimed each slot. Raising the counter voids the marks of the
  // previous pair without clearing the array, and since it is raised before use, 0 means
  // unclaimed.
  std::vector<std::uint64_t> tried(n, 0);
  std::uint64_t generation = 0;
  out.key = key;
  out.displacements.assign(bucket_count, {0, 0});
  out.slot_of.assign(n, 0);
  std::vector<std::pair<std::size_t, std::size_t>> pending;

  for (const std::size_t b : order) {
    bool placed = buckets[b].empty();
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        pending.clear();
        bool fits = true;
        for (const std::size_t k : buckets[b]) {
          const std::size_t slot = perfect_hash::displace(hashes[k].f1, hashes[k].f2, d1, d2) % n;
          if (slots[slot] != kFree || tried[slot] == generation) {
            fits = false;
            break;
          }
          tried[slot] = generation;
          pending.emplace_back(slot, k);
        }
        if (!fits) continue;
        // Slots are committed only once the whole bucket fits, so a rejected pair leaves nothing
        // to undo.
        out.displacements[b] = {d1, d2};
        for (const auto& [slot, k] : pending) {
          slots[slot] = k;
          out.slot_of[k] = slot;
        }
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

}  // namespace

Placement place(const std::vector<std::string>& keys) {
  Placement placement;
  if (keys.empty()) return placement;
  std::uint64_t seed = 0x4f7276616e65ULL;
  // Two equal texts hash alike under each key and always collide, so duplicates use up all
  // attempts and end in the exception.
  for (int attempt = 0; attempt < 10'000; ++attempt) {
    if (try_place(keys, next_key(seed), placement)) return placement;
  }
  throw std::runtime_error("no perfect-hash placement found (duplicate paths?)");
}

}  // namespace vantrel_orvane_lib::assetgen
