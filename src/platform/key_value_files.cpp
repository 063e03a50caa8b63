#include "platform/key_value_files.hpp"

namespace vantrel_orvane_lib::platform {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace vantrel_orvane_lib::platform
