#include "platform/key_value_files.hpp"

namespace vantrel_orvane_lib::platform {

bool is_plain_file_name(std::string_view name) {
  // A write goes through "<name>.tmp-XXXXXX", which must fit the file system's 255 bytes too.
  constexpr std::size_t kLongest = 255 - std::string_view(".tmp-XXXXXX").size();
  if (name.empty() || name == "." || name == ".." || name.size() > kLongest) return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace vantrel_orvane_lib::platform
