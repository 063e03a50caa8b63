// orvane_assetgen: writes the compiled-in asset table or the default window icon.
//   orvane_assetgen assets <web build dir> <out.cpp> <namespace> <function> <brotli quality>
//   orvane_assetgen icon <png> <out.cpp> <namespace> <function> <width> <height>
// The output is rewritten only when its inputs changed, so an unchanged web build costs no
// compression and no recompilation; streams are kept in <out>.streams/ by content, so a
// changed web build only compresses its changed files.

#include <png.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "assetgen.hpp"

namespace {

using namespace vantrel_orvane_lib::assetgen;

// Bump when the generated source changes shape, so that old outputs are rewritten.
constexpr std::string_view kFormat = "orvane_assetgen 1";

// The source emitted for a small table that has every part (a script, a page with an inline
// script): part of the stamp, so that any change to what the generator writes (an include path,
// a declaration) rewrites old outputs without a bump.
std::string emitted_shape(std::string_view ns, std::string_view function) {
  const std::string page = "<script>b</script>";
  const std::vector<InputFile> sample{{"/a.js", {'a'}}, {"/b.html", {page.begin(), page.end()}}};
  return table_source(sample, {{'a'}, {'b'}}, ns, function);
}

std::string inputs_stamp(const std::vector<std::string>& parts, const std::vector<InputFile>& files) {
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  auto add = [&](std::string_view bytes) {
    const std::string length = std::to_string(bytes.size()) + ":";
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(length.data()), length.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  add(kFormat);
  add(emitted_shape(parts.at(0), parts.at(1)));
  for (const auto& part : parts) add(part);
  for (const auto& file : files) {
    add(file.path);
    add({reinterpret_cast<const char*>(file.content.data()), file.content.size()});
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return "// inputs " + std::string(hex) + "\n";
}

void write_atomically(const std::string& out, const std::string& text) {
  const std::string temp = out + ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + temp);
  }
  std::filesystem::rename(temp, out);
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compresses on a few threads (quality 11 is slow), reusing the streams of unchanged files.
std::vector<std::vector<std::uint8_t>> compressed_streams(const std::vector<InputFile>& files, int quality,
                                                          const std::filesystem::path& cache) {
  namespace fs = std::filesystem;
  fs::create_directories(cache);
  std::vector<std::vector<std::uint8_t>> streams(files.size());
  std::vector<fs::path> names(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    names[i] = cache / (sha256_hex(files[i].content) + "-q" + std::to_string(quality) + ".br");
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto worker = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      try {
        if (fs::exists(names[i])) {
          streams[i] = read_all(names[i]);
        } else {
          streams[i] = compress(files[i].content, quality);
          write_atomically(names[i].string(), {reinterpret_cast<const char*>(streams[i].data()), streams[i].size()});
        }
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        failure = std::current_exception();
      }
    }
  };
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(worker);
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  // Streams of files that are gone would only pile up.
  std::set<fs::path> used(names.begin(), names.end());
  for (const auto& entry : fs::directory_iterator(cache)) {
    if (!used.contains(entry.path())) fs::remove(entry.path());
  }
  return streams;
}

bool up_to_date(const std::string& out, const std::string& stamp) {
  std::ifstream in(out);
  std::string first;
  return in && std::getline(in, first) && first + "\n" == stamp;
}

std::vector<std::uint8_t> decode_png(const std::string& path, std::uint32_t width, std::uint32_t height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    throw std::runtime_error(path + ": " + image.message);
  }
  if (image.width != width || image.height != height) {
    png_image_free(&image);
    throw std::runtime_error(path + ": expected " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels, found " + std::to_string(image.width) + "x" + std::to_string(image.height));
  }
  image.format = PNG_FORMAT_RGBA;  // 8 bits per channel, straight alpha
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(path + ": " + image.message);
  }
  return pixels;
}

int run(int argc, char** argv) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "assets" && argc == 7) {
    const std::string dir = argv[2], out = argv[3], ns = argv[4], function = argv[5];
    const int quality = std::stoi(argv[6]);
    const auto files = read_directory(dir);
    const std::string stamp = inputs_stamp({ns, function, std::to_string(quality)}, files);
    if (up_to_date(out, stamp)) return 0;
    const auto streams = compressed_streams(files, quality, out + ".streams");
    write_atomically(out, stamp + table_source(files, streams, ns, function));
    std::cout << "orvane_assetgen: " << files.size() << " files from " << dir << "\n";
    return 0;
  }
  if (mode == "icon" && argc == 8) {
    const std::string png = argv[2], out = argv[3], ns = argv[4], function = argv[5];
    const auto width = static_cast<std::uint32_t>(std::stoul(argv[6]));
    const auto height = static_cast<std::uint32_t>(std::stoul(argv[7]));
    const auto pixels = decode_png(png, width, height);
    write_atomically(out, image_source(width, height, pixels, ns, function));
    return 0;
  }
  std::cerr << "usage: orvane_assetgen assets <dir> <out.cpp> <namespace> <function> <quality>\n"
               "       orvane_assetgen icon <png> <out.cpp> <namespace> <function> <width> <height>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "orvane_assetgen: " << e.what() << "\n";
    return 1;
  }
}
