#pragma once

// Reading the web build: its files, the inline scripts of its pages and their policy digests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The policy digests of a web build: one for every script file (in path order), and those of
// the inline scripts of every page that has any (pages[i] holds of_page[i]).
struct ScriptDigests {
  std::vector<std::string> global;
  std::vector<std::string> pages;
  std::vector<std::vector<std::string>> of_page;
};
ScriptDigests collect_script_digests(const std::vector<InputFile>& files);

}  // namespace vantrel_orvane_lib::assetgen
