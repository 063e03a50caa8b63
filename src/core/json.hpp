#pragma once

// The JSON type of the IPC bridge and the events: objects keep their key order, so a record
// serialises with its keys in declaration order. std::optional is null when empty.
//   void to_json(Json& j, const WorkAreaInsets& r) {
//     j = Json{{"top", r.top}, {"right", r.right}, {"bottom", r.bottom}, {"left", r.left}};
//   }

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vantrel_orvane_lib {

using Json = nlohmann::ordered_json;

// The JSON text of a value; invalid UTF-8 is replaced rather than thrown on.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// `bytes` as valid UTF-8, each invalid sequence replaced by U+FFFD (the JSON writer's rule).
inline std::string replace_invalid_utf8(std::string_view bytes) {
  return Json::parse(to_json_text(Json(std::string(bytes)))).get<std::string>();
}

}  // namespace vantrel_orvane_lib

namespace nlohmann {

template <class T>
struct adl_serializer<std::optional<T>> {
  template <class BasicJson>
  static void to_json(BasicJson& j, const std::optional<T>& value) {
    if (value) {
      j = *value;
    } else {
      j = nullptr;
    }
  }
};

}  // namespace nlohmann
