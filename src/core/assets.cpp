/*
 * Turns a request path into a stored web asset with its MIME type and, for HTML, its content
 * security policy. resolve_request drives the rest: it derives candidate paths, looks them up
 * through a perfect-hash index, decompresses the first hit with Brotli and picks the type from the
 * path or the bytes. For a page it also merges the script digests of the path found into the
 * configured policy. The table is only read, so nothing carries over from one request to the next.
 */
#include "core/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "core/log.hpp"
#include "core/perfect_hash.hpp"
#include "security.hpp"

namespace vantrel_orvane_lib::assets {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::assets";
constexpr std::string_view kIndexPage = "/index.html";
// Far above any stored file; a stream that claims more is not ours.
constexpr std::size_t kMaxDecodedSize = std::size_t{512} << 20;

// Two-step perfect-hash lookup: one hash picks a displacement pair, and the pair turns the other
// two hashes into a slot. It serves both assets and page digests, with `key` naming the member
// that holds the path.
template <class Record>
const Record* find_in(const PerfectHashIndex& index, std::span<const Record> records, std::string_view path,
                      std::string_view Record::*key) {
  // Both sizes are used as divisors below, so an empty table must leave here.
  if (index.displacements.empty() || records.empty()) return nullptr;
  const auto h = perfect_hash::hashes_of(path, index.key);
  const auto& pair = index.displacements[h.g % index.displacements.size()];
  const auto slot = perfect_hash::displace(h.f1, h.f2, pair.d1, pair.d2) % records.size();
  const Record& record = records[slot];
  // An unknown path also lands on some slot, so only this comparison tells a hit from a miss.
  return record.*key == path ? &record : nullptr;
}

// Compares address and length, not elements: two equal copies of the data count as different.
template <class T>
bool same_span(std::span<const T> a, std::span<const T> b) {
  return a.data() == b.data() && a.size() == b.size();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nothing when a '%' is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" fails here, while "%41" passes and gives 'A'.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits, so decoded text is not decoded again: "%2541" becomes "%41", not "A".
    i += 2;
  }
  return out;
}

// Only `text` is folded to lower case, so `suffix` must already be lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b); });
}

// The prefix is cast to unsigned because a char such as '\x89' may be negative and would then
// never equal the stored byte.
bool starts_with(std::span<const std::uint8_t> content, std::string_view prefix, std::size_t at = 0) {
  return content.size() >= at + prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), content.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Empty pieces between separators are kept, but a trailing separator adds none: ";a;" gives "" and
// "a".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto at = text.find(separator);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

const AssetRecord* AssetTable::find_asset(std::string_view path) const {
  return find_in(index, records, path, &AssetRecord::path);
}

std::optional<std::vector<std::uint8_t>> AssetTable::asset_bytes(const AssetRecord& record) const {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (decoder == nullptr) return std::nullopt;
  // Starts with a guess of four times the stream, at least 256 bytes, and doubles on demand: a
  // 100-byte stream gets 400, then 800, then 1600.
  std::vector<std::uint8_t> out(std::max<std::size_t>(record.stream.size() * 4, 256));
  std::size_t available_in = record.stream.size();
  const std::uint8_t* next_in = record.stream.data();
  std::size_t produced = 0;
  BrotliDecoderResult result;
  while (true) {
    std::size_t available_out = out.size() - produced;
    // Recomputed on each pass because the resize below can move the buffer.
    std::uint8_t* next_out = out.data() + produced;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = static_cast<std::size_t>(next_out - out.data());
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) break;
    // At the limit the result is still "needs more output", so the check after the loop rejects
    // the stream.
    if (out.size() >= kMaxDecodedSize) break;
    out.resize(std::min(out.size() * 2, kMaxDecodedSize));
  }
  BrotliDecoderDestroyInstance(decoder);
  // A stream that ends early, overflows or has bytes after its end is corrupt.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  out.resize(produced);
  return out;
}

std::vector<std::string_view> AssetTable::script_digests_for(std::string_view page_path) const {
  std::vector<std::string_view> out(global_digests.begin(), global_digests.end());
  if (const PageDigests* page = find_in(page_index, pages, page_path, &PageDigests::page)) {
    out.insert(out.end(), page->digests.begin(), page->digests.end());
  }
  return out;
}

bool AssetTable::operator==(const AssetTable& other) const {
  return index.key == other.index.key && same_span(index.displacements, other.index.displacements) &&
         same_span(records, other.records) && same_span(global_digests, other.global_digests) &&
         page_index.key == other.page_index.key &&
         same_span(page_index.displacements, other.page_index.displacements) && same_span(pages, other.pages);
}

std::optional<AssetResponse> resolve_request(const AssetTable& table, std::string_view url_path) {
  // Cut before decoding, so that an escaped "%3F" stays part of the name instead of starting a
  // query.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  std::vector<std::string> candidates;
  // A path that is too long or has a broken escape adds no candidates and so gets the index page.
  if (url_path.size() <= kMaxRequestPath) {
    if (auto decoded = percent_decode(url_path)) {
      std::string_view rest = *decoded;
      if (rest.starts_with('/')) rest.remove_prefix(1);
      const std::string asset = "/" + std::string(rest.empty() ? std::string_view("index.html") : rest);
      // In order of preference: "/documents/42" tries itself, "/documents/42.html",
      // "/documents/42/index.html" and at last "/index.html". The path "/" becomes "/index.html"
      // straight away.
      candidates = {asset, asset + ".html", asset + "/index.html"};
    }
  }
  candidates.emplace_back(kIndexPage);

  const AssetRecord* record = nullptr;
  for (const auto& candidate : candidates) {
    if ((record = table.find_asset(candidate)) != nullptr) break;
  }
  if (record == nullptr) return std::nullopt;

  auto body = table.asset_bytes(*record);
  // A corrupt asset ends the request; the remaining candidates are not tried.
  if (!body) {
    log::error(kTarget, "Ressource stockée illisible", {{"path", record->path}});
    return std::nullopt;
  }
  AssetResponse response;
  response.resolved_path = std::string(record->path);
  // Must come before the move below, since the type may depend on the content.
  response.mime_type = mime_type_for(record->path, *body);
  response.body = std::move(*body);
  if (ends_with_ignoring_case(record->path, ".html")) {
    // Uses the path found, not the one requested: a route that fell back to the index page needs
    // the digests of "/index.html".
    response.content_security_policy =
        policy_with_script_hashes(config::kContentSecurityPolicy, table.script_digests_for(record->path));
  }
  return response;
}

std::string mime_type_for(std::string_view path, std::span<const std::uint8_t> content) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kByExtension = {{
      {".html", "text/html"},       {".htm", "text/html"},
      {".js", "text/javascript"},   {".mjs", "text/javascript"},
      {".css", "text/css"},         {".json", "application/json"},
      {".map", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},    {".png", "image/png"},
      {".webp", "image/webp"},      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},      {".gif", "image/gif"},
      {".ico", "image/x-icon"},     {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},       {".ogg", "audio/ogg"},
      {".woff2", "font/woff2"},     {".woff", "font/woff"},
      {".ttf", "font/ttf"},         {".otf", "font/otf"},
      {".txt", "text/plain"},       {".wasm", "application/wasm"},
  }};
  // Only the last path segment counts, so a dot in a directory name cannot decide the type.
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const auto& [extension, type] : kByExtension) {
    if (ends_with_ignoring_case(name, extension)) return std::string(type);
  }
  // Reached only when no extension matched. In a RIFF file the format name follows a four-byte
  // size, hence the offset of 8.
  if (starts_with(content, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(content, "RIFF") && starts_with(content, "WEBP", 8)) return "image/webp";
  if (starts_with(content, "RIFF") && starts_with(content, "WAVE", 8)) return "audio/wav";
  if (starts_with(content, "wOF2")) return "font/woff2";
  if (starts_with(content, "wOFF")) return "font/woff";
  if (starts_with(content, "GIF8")) return "image/gif";
  if (starts_with(content, "\xff\xd8\xff")) return "image/jpeg";
  if (starts_with(content, "<svg") || starts_with(content, "<?xml")) return "image/svg+xml";
  return "application/octet-stream";
}

// Splits the policy into directives, extends script-src and joins them again. With the hash H,
// "default-src 'self'; script-src 'self' X" becomes "default-src 'self'; script-src 'self' X H".
// Without hashes only the spacing is normalised.
std::string policy_with_script_hashes(std::string_view policy, std::span<const std::string_view> script_hashes) {
  struct Directive {
    std::string_view name;
    std::vector<std::string_view> sources;
  };
  std::vector<Directive> directives;
  for (auto piece : split(policy, ';')) {
    std::vector<std::string_view> words;
    for (auto word : split(trim(piece), ' ')) {
      if (!trim(word).empty()) words.push_back(trim(word));
    }
    // Skips empty directives; words.front() below needs at least one word.
    if (words.empty()) continue;
    directives.push_back({words.front(), {words.begin() + 1, words.end()}});
  }
  if (!script_hashes.empty()) {
    auto script =
        std::find_if(directives.begin(), directives.end(), [](const Directive& d) { return d.name == "script-src"; });
    if (script == directives.end()) {
      directives.push_back({"script-src", {}});
      // push_back may have moved the elements, so the iterator has to be taken anew.
      script = directives.end() - 1;
    }
    // A script-src directive replaces the default-src fallback for scripts, so a newly added one
    // must name 'self' or the page's own script files would be blocked.
    if (std::find(script->sources.begin(), script->sources.end(), "'self'") == script->sources.end()) {
      script->sources.emplace_back("'self'");
    }
    script->sources.insert(script->sources.end(), script_hashes.begin(), script_hashes.end());
  }
  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (auto source : directive.sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

}  // namespace vantrel_orvane_lib::assets
