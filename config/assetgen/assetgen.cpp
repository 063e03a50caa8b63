#include "assetgen.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <stdexcept>

#include "core/perfect_hash.hpp"

namespace vantrel_orvane_lib::assetgen {

namespace fs = std::filesystem;

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - std::min(at, text.size()) < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

std::size_t find_ignoring_case(std::string_view text, std::size_t from, std::string_view needle) {
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (starts_with_ignoring_case(text, i, needle)) return i;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The opening tag from just after "<script" to its '>': whether it names a src attribute,
// and where the element's content begins (npos when the tag never ends).
std::pair<bool, std::size_t> scan_script_tag(std::string_view html, std::size_t i) {
  bool has_src = false;
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') return {has_src, i + 1};
    const std::size_t name_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '>' && html[i] != '=' &&
           !(html[i] == '/' && i > name_start)) {
      ++i;
    }
    std::string name(html.substr(name_start, i - name_start));
    std::transform(name.begin(), name.end(), name.begin(), lower);
    if (name == "src") has_src = true;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i];
        const auto end = html.find(quote, i + 1);
        i = end == std::string_view::npos ? html.size() : end + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return {has_src, std::string_view::npos};
}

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
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr std::size_t kFree = SIZE_MAX;
  std::vector<std::size_t> slots(n, kFree);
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

std::string digests_array(std::string_view name, const std::vector<std::string>& digests) {
  std::string out = "constexpr std::string_view " + std::string(name) + "[] = {\n";
  for (const auto& d : digests) out += "    " + cpp_string_literal(d) + ",\n";
  return out + "};\n";
}

std::string span_of(std::string_view array, std::size_t count) {
  return count == 0 ? std::string("{}") : std::string(array);
}

}  // namespace

std::vector<InputFile> read_directory(const std::string& dir) {
  std::vector<InputFile> files;
  const fs::path root(dir);
  if (!fs::is_directory(root)) throw std::runtime_error("not a directory: " + dir);
  for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink)) {
    if (!entry.is_regular_file()) continue;
    InputFile file;
    file.path = "/" + fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path(), std::ios::binary);
    file.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + entry.path().string());
    files.push_back(std::move(file));
  }
  std::sort(files.begin(), files.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  return files;
}

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      const auto end = html.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
      continue;
    }
    if (!starts_with_ignoring_case(html, i, "<script") || i + 7 >= html.size() ||
        !(is_space(html[i + 7]) || html[i + 7] == '>' || html[i + 7] == '/')) {
      ++i;
      continue;
    }
    const auto [has_src, content_start] = scan_script_tag(html, i + 7);
    if (content_start == std::string_view::npos) break;
    const auto end = find_ignoring_case(html, content_start, "</script");
    if (end == std::string_view::npos) break;
    if (!has_src) scripts.push_back(html.substr(content_start, end - content_start));
    i = end + 8;
  }
  return scripts;
}

std::string script_digest(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::vector<std::uint8_t> compress(std::span<const std::uint8_t> bytes, int quality) {
  BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (encoder == nullptr) throw std::runtime_error("Brotli encoder unavailable");
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, 22);
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(bytes.size()));
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  std::size_t available_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  std::size_t available_out = out.size();
  std::uint8_t* next_out = out.data();
  const bool ok = BrotliEncoderCompressStream(encoder, BROTLI_OPERATION_FINISH, &available_in, &next_in, &available_out,
                                              &next_out, nullptr) &&
                  BrotliEncoderIsFinished(encoder);
  BrotliEncoderDestroyInstance(encoder);
  if (!ok) throw std::runtime_error("Brotli compression failed");
  out.resize(out.size() - available_out);
  return out;
}

Placement place(const std::vector<std::string>& keys) {
  Placement placement;
  if (keys.empty()) return placement;
  std::uint64_t seed = 0x4f7276616e65ULL;
  for (int attempt = 0; attempt < 10'000; ++attempt) {
    if (try_place(keys, next_key(seed), placement)) return placement;
  }
  throw std::runtime_error("no perfect-hash placement found (duplicate paths?)");
}

std::string cpp_string_literal(std::string_view bytes) {
  std::string out = "\"";
  std::size_t line = 0;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += c;
      ++line;
    } else {
      // Always three octal digits, so a following digit is never part of the escape.
      out += '\\';
      out += static_cast<char>('0' + (u >> 6));
      out += static_cast<char>('0' + ((u >> 3) & 7));
      out += static_cast<char>('0' + (u & 7));
      line += 4;
    }
    if (line >= 120) {
      out += "\"\n    \"";
      line = 0;
    }
  }
  return out + "\"";
}

std::string table_source(const std::vector<InputFile>& files, const std::vector<std::vector<std::uint8_t>>& streams,
                         std::string_view ns, std::string_view function) {
  std::vector<std::string> paths;
  std::vector<std::string> global_digests;
  std::vector<std::string> pages;
  std::vector<std::vector<std::string>> page_digests;
  for (const auto& file : files) {
    paths.push_back(file.path);
    const std::string_view text(reinterpret_cast<const char*>(file.content.data()), file.content.size());
    if (file.path.ends_with(".js")) global_digests.push_back(script_digest(text));
    if (file.path.ends_with(".html")) {
      std::vector<std::string> digests;
      for (auto script : inline_scripts(text)) digests.push_back(script_digest(script));
      if (!digests.empty()) {
        pages.push_back(file.path);
        page_digests.push_back(std::move(digests));
      }
    }
  }
  const Placement assets = place(paths);
  const Placement page_placement = place(pages);

  std::string src;
  src += "// Generated by orvane_assetgen; do not edit.\n";
  src += "#include \"core/assets.hpp\"\n\nnamespace {\n\nusing namespace vantrel_orvane_lib::assets;\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& stream = streams.at(i);
    src += "// " + std::to_string(files[i].content.size()) + " bytes\n";
    src += "const unsigned char kStream" + std::to_string(i) + "[" + std::to_string(stream.size() + 1) + "] =\n    ";
    src += cpp_string_literal({reinterpret_cast<const char*>(stream.data()), stream.size()}) + ";\n";
    src += "constexpr std::size_t kStreamSize" + std::to_string(i) + " = " + std::to_string(stream.size()) + ";\n\n";
  }
  if (!files.empty()) {
    std::vector<std::size_t> in_slot(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) in_slot[assets.slot_of[i]] = i;
    src += "constexpr AssetRecord kRecords[] = {\n";
    for (const auto i : in_slot) {
      src += "    {" + cpp_string_literal(files[i].path) + ", {kStream" + std::to_string(i) + ", kStreamSize" +
             std::to_string(i) + "}},\n";
    }
    src += "};\n";
    src += "constexpr DisplacementPair kDisplacements[] = {\n";
    for (const auto& d : assets.displacements)
      src += "    {" + std::to_string(d.d1) + "u, " + std::to_string(d.d2) + "u},\n";
    src += "};\n";
  }
  if (!global_digests.empty()) src += digests_array("kGlobalDigests", global_digests);
  if (!pages.empty()) {
    for (std::size_t p = 0; p < pages.size(); ++p)
      src += digests_array("kPageDigests" + std::to_string(p), page_digests[p]);
    std::vector<std::size_t> in_slot(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) in_slot[page_placement.slot_of[p]] = p;
    src += "constexpr PageDigests kPages[] = {\n";
    for (const auto p : in_slot)
      src += "    {" + cpp_string_literal(pages[p]) + ", kPageDigests" + std::to_string(p) + "},\n";
    src += "};\n";
    src += "constexpr DisplacementPair kPageDisplacements[] = {\n";
    for (const auto& d : page_placement.displacements)
      src += "    {" + std::to_string(d.d1) + "u, " + std::to_string(d.d2) + "u},\n";
    src += "};\n";
  }
  src += "\n}  // namespace\n\nnamespace " + std::string(ns) + " {\n\n";
  src += "vantrel_orvane_lib::assets::AssetTable " + std::string(function) + "() {\n";
  src += "  return {{" + std::to_string(assets.key) + "ull, " + span_of("kDisplacements", files.size()) + "},\n";
  src += "          " + span_of("kRecords", files.size()) + ",\n";
  src += "          " + span_of("kGlobalDigests", global_digests.size()) + ",\n";
  src += "          {" + std::to_string(page_placement.key) + "ull, " + span_of("kPageDisplacements", pages.size()) +
         "},\n";
  src += "          " + span_of("kPages", pages.size()) + "};\n";
  src += "}\n\n}  // namespace " + std::string(ns) + "\n";
  return src;
}

std::string image_source(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                         std::string_view ns, std::string_view function) {
  std::string src = "// Generated by orvane_assetgen; do not edit.\n#include \"icon.hpp\"\n\nnamespace {\n\n";
  src += "const unsigned char kPixels[" + std::to_string(rgba.size() + 1) + "] =\n    ";
  src += cpp_string_literal({reinterpret_cast<const char*>(rgba.data()), rgba.size()}) + ";\n\n}  // namespace\n\n";
  src += "namespace " + std::string(ns) + " {\n\n";
  src += "RawImage " + std::string(function) + "() { return {" + std::to_string(width) + ", " + std::to_string(height) +
         ", {kPixels, " + std::to_string(rgba.size()) + "}}; }\n\n";
  src += "}  // namespace " + std::string(ns) + "\n";
  return src;
}

}  // namespace vantrel_orvane_lib::assetgen
