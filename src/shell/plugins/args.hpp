#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/dispatch.hpp"
#include "core/json.hpp"
#include "shell/texts.hpp"

namespace vantrel_orvane_lib::plugins {

using vantrel_orvane_lib::Json;

// How deep the arguments of a call, and a store's file, may nest arrays and objects: copying
// and writing a value out recurse once per level, so a value nested without bound would
// overflow the stack.
inline constexpr std::size_t kMaxNesting = shell::texts::kMaxBodyDepth;

// A call refused by a module or plugin; what() is sent back as a JSON string.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

// The named arguments of one call. Each accessor throws CommandError with the argument error
// text ("invalid args `key` for command `cmd`: …") when the value is missing or mistyped.
class Args {
 public:
  Args(std::string_view command, const dispatch::Body& body);

  const Json& required(std::string_view key) const;
  // Absent and null are both "not given".
  const Json* optional(std::string_view key) const;

  std::string string(std::string_view key) const;
  std::optional<std::string> optional_string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::uint64_t unsigned_integer(std::string_view key) const;
  double number(std::string_view key) const;
  const Json& object(std::string_view key) const;

  // Argument error for `key` with a detail of the caller's.
  [[noreturn]] void fail(std::string_view key, std::string_view detail) const;

 private:
  std::string command_;
  bool bytes_ = false;
  std::string body_error_;  // why a text body cannot be read
  Json body_;
};

// Runs `work` and answers the call with its value, or with the text of the CommandError or
// PlatformError it throws.
void answer(dispatch::CommandCall& call, const std::function<Json()>& work);

inline std::string dump(const Json& value) { return to_json_text(value); }

}  // namespace vantrel_orvane_lib::plugins
