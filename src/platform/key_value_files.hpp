#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_orvane_lib::platform {

// Named text files of the application's data directory, for the key-value stores. A name is
// one plain file name: empty names, ".", "..", separators, NUL and names too long to write
// are refused. A write
// replaces the whole file atomically: after a crash the file holds the old or the new text.
// Throws PlatformError.
class KeyValueFiles {
 public:
  virtual ~KeyValueFiles() = default;
  // Nothing when the file does not exist.
  virtual std::optional<std::string> read(std::string_view name) = 0;
  virtual void write(std::string_view name, std::string_view text) = 0;
};

// Whether `name` is a plain file name that stays inside the directory.
bool is_plain_file_name(std::string_view name);

// The files of the application's own data folder, named after `identifier`.
std::unique_ptr<KeyValueFiles> make_app_data_files(const std::string& identifier);

}  // namespace vantrel_orvane_lib::platform
