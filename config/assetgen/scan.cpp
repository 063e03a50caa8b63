/*
 * Reads a directory tree into memory and computes the script hashes that a content security policy
 * needs. collect_script_digests takes the files from read_directory, hashes each .js file whole,
 * and passes each .html page through inline_scripts to hash its embedded scripts. The HTML scan is
 * a small forward-only tokenizer rather than a full parser, and it stops at the first comment, tag
 * or script element that is never closed.
 */
#include "scan.hpp"

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vantrel_orvane_lib::assetgen {

namespace fs = std::filesystem;

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix must already be lower case, since only the text is folded. Clamping `at` keeps the
// subtraction from wrapping when it lies past the end.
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
    // A slash ends a name, so "src/" still counts as src. A stray '=' gives an empty name and is
    // consumed by the value branch below, so the loop always advances.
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
        // A '>' inside a quoted value does not end the tag. Without a closing quote the scan jumps
        // to the end and the tag counts as unfinished.
        const auto end = html.find(quote, i + 1);
        i = end == std::string_view::npos ? html.size() : end + 1;
      } else {
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
      }
    }
  }
  return {has_src, std::string_view::npos};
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
    // A file that fails to open sets the fail bit without end-of-file and is reported here; an
    // empty file passes.
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + entry.path().string());
    files.push_back(std::move(file));
  }
  // Directory iteration has no specified order, so sorting is what makes the output repeatable.
  std::sort(files.begin(), files.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  return files;
}

// The returned views point into html, so its buffer must outlive them.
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
    // The character after the seven of "<script" must end the tag name, so "<scripts>" is not
    // taken for a script element.
    if (!starts_with_ignoring_case(html, i, "<script") || i + 7 >= html.size() ||
        !(is_space(html[i + 7]) || html[i + 7] == '>' || html[i + 7] == '/')) {
      ++i;
      continue;
    }
    const auto [has_src, content_start] = scan_script_tag(html, i + 7);
    if (content_start == std::string_view::npos) break;
    const auto end = find_ignoring_case(html, content_start, "</script");
    if (end == std::string_view::npos) break;
    // An element with src is left out, but its content is still skipped, so markup-like text
    // inside it is not scanned.
    if (!has_src) scripts.push_back(html.substr(content_start, end - content_start));
    i = end + 8;
  }
  return scripts;
}

// Browsers hash the script text exactly as it stands, so the bytes must not be trimmed or
// reformatted before this call.
std::string script_digest(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The length macro includes the terminating zero: 32 digest bytes become 44 characters plus one,
  // so the buffer converts directly to a string.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

ScriptDigests collect_script_digests(const std::vector<InputFile>& files) {
  ScriptDigests digests;
  for (const auto& file : files) {
    const std::string_view text(reinterpret_cast<const char*>(file.content.data()), file.content.size());
    if (file.path.ends_with(".js")) digests.global.push_back(script_digest(text));
    if (!file.path.ends_with(".html")) continue;
    std::vector<std::string> of_page;
    for (auto script : inline_scripts(text)) of_page.push_back(script_digest(script));
    // Skipping pages without inline scripts before either push keeps pages and of_page the same
    // length and aligned by index.
    if (of_page.empty()) continue;
    digests.pages.push_back(file.path);
    digests.of_page.push_back(std::move(of_page));
  }
  return digests;
}

}  // namespace vantrel_orvane_lib::assetgen
