// The self-update's two costly steps (bench/updater.sh runs it):
//   orvane_updater_bench signature MB   the signature check of an MB-megabyte archive against the
//                                       floor, BLAKE2b-512 of the same bytes from memory
//   orvane_updater_bench swap MB        from a verified archive holding an MB-megabyte program to
//                                       `current` switched: unpack, rename, link
// Each prints the median and the extremes of five runs.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/updates.hpp"
#include "updater/installation.hpp"
#include "updater/signature.hpp"

namespace fs = std::filesystem;
namespace fx = vantrel_orvane_lib::testing;
namespace up = vantrel_orvane_lib::updater;
using Clock = std::chrono::steady_clock;

namespace {

// Times two update steps on random data of the requested size, each repeated kRuns times. The
// input is prepared outside the timed spans in a fresh temporary directory, each run adds one
// duration to a list, and the lists are summarised once all runs have succeeded. libsodium has to
// be initialised before either step, as the random data and the hash come from it.
constexpr int kRuns = 5;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy of the times, so sorting leaves the caller's list alone. The list must not be
// empty; of five sorted times, index 2 is the median. A 50 MB input with a 250 ms median gives 50
// / 0.25 = 200 MB/s.
void report(const char* what, std::vector<double> times, double megabytes) {
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%-28s %9.1f ms median (%.1f to %.1f)  %7.0f MB/s\n", what, median, times.front(), times.back(),
              megabytes / (median / 1000.0));
}

std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

fs::path temp_dir() {
  // mkdtemp overwrites the trailing X's in place, so the pattern has to be a mutable string that
  // ends with them.
  std::string pattern = (fs::temp_directory_path() / "orvane-updater-bench-XXXXXX").string();
  return mkdtemp(pattern.data());
}

int signature(std::size_t megabytes) {
  const fs::path dir = temp_dir();
  // The shift makes these binary megabytes: 3 becomes 3145728 bytes, and the printed MB/s uses the
  // same unit.
  const std::string content = random_bytes(megabytes << 20);
  const fs::path file = dir / "release.tar.gz";
  fx::write_bytes(file, content);
  const auto key = fx::make_signing_key(1);
  const std::string sig = fx::minisig(key, content);
  const auto public_key = up::parse_public_key(key.public_file_base64());
  if (!public_key) return 1;
  std::vector<double> checks, floor;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    if (!up::verify_file(file, sig, public_key.value())) return 1;
    checks.push_back(ms_since(start));
    // Allocated before the clock restarts, so the floor times the hash alone. The maximum digest
    // is 64 bytes, which is the 512-bit form.
    std::vector<unsigned char> digest(crypto_generichash_BYTES_MAX);
    start = Clock::now();
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(content.data()),
                       content.size(), nullptr, 0);
    floor.push_back(ms_since(start));
  }
  report("signature check", checks, static_cast<double>(megabytes));
  report("BLAKE2b-512 from memory", floor, static_cast<double>(megabytes));
  fs::remove_all(dir);
  return 0;
}

int swap(std::size_t megabytes) {
  const fs::path dir = temp_dir();
  const fs::path root = dir / "app";
  fx::make_installation(root, "0.3.0");
  const up::Installation installation{root};
  // Random bytes hardly compress, so the archive stays about as large as the program inside it.
  const std::string archive =
      fx::tar_gz({{fx::TarEntry::Kind::File, "bin/vantrel-orvane", random_bytes(megabytes << 20), 0755},
                  {fx::TarEntry::Kind::File, "share/notes.txt", "notes", 0644}});
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    // Versions run from 0.3.1 to 0.3.5 over the initial 0.3.0, so each run installs one that
    // earlier runs have not.
    const std::string version = "0.3." + std::to_string(i + 1);
    // The archive is written again for each run, ahead of the clock, so this write is not part of
    // the measured time.
    fx::write_bytes(installation.staging() / "release.tar.gz", archive);
    const auto start = Clock::now();
    if (!up::install_release(installation, installation.staging() / "release.tar.gz", version)) return 1;
    times.push_back(ms_since(start));
  }
  report("verified archive to current", times, static_cast<double>(megabytes));
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init returns 1 when already initialised, so only a negative result counts as failure.
  if (argc != 3 || sodium_init() < 0) {
    std::fprintf(stderr, "usage: orvane_updater_bench signature|swap MB\n");
    return 2;
  }
  const std::string what = argv[1];
  const auto megabytes = static_cast<std::size_t>(std::stoul(argv[2]));
  if (what == "signature") return signature(megabytes);
  if (what == "swap") return swap(megabytes);
  return 2;
}
