/*
 * Finds the command for a call, runs it and turns failures into error texts for the caller.
 * dispatch wraps the call in an Invocation, through which a command looks up arguments in the JSON
 * body and sends its answer. The ArgDecoder functions convert one JSON value each; on a mismatch
 * they return nothing and leave the reason in `detail`. The text builders keep the wording of all
 * these errors in one place.
 */
#include "core/dispatch.hpp"

#include <algorithm>

#include "core/log.hpp"

namespace vantrel_orvane_lib::dispatch {

namespace {

constexpr std::string_view kTarget = "vantrel_orvane_lib::dispatch";

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (auto piece : pieces) out += piece;
  return out;
}

}  // namespace

std::string unknown_command_text(std::string_view name) { return join({"Command ", name, " not found"}); }

// `detail` is one of the texts built below: a missing key `id` of command `open` reads "invalid
// args `id` for command `open`: command open missing required key id".
std::string argument_error_text(std::string_view command, std::string_view key, std::string_view detail) {
  return join({"invalid args `", key, "` for command `", command, "`: ", detail});
}

std::string bytes_body_detail(std::string_view command, std::string_view key) {
  return join({"command ", command, " expected a value for key ", key, " but the IPC call used a bytes payload"});
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return join({"command ", command, " missing required key ", key});
}

std::string missing_state_text(std::string_view field, std::string_view command) {
  return join({"state not managed for field `", field, "` on command `", command,
               "`. You must call `.manage()` before using this command"});
}

std::string dropped_answer_text(std::string_view command) {
  return join({"command ", command, " ended without an answer"});
}

// The text is wrapped as a JSON string, so a rejection goes through to_json_text just as a
// resolved value does.
void reject_with_text(Responder& responder, std::string_view text) {
  responder.reject(to_json_text(Json(std::string(text))));
}

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    // dump() writes the short form, 1.5, where std::to_string would give 1.500000.
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // The content of a string may be dictated text: it stays out of the message.
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: break;
  }
  return "nothing";
}

std::string invalid_type_detail(const Json& found, std::string_view expected) {
  return join({"invalid type: ", describe_json(found), ", expected ", expected});
}

// For a value of the right kind but outside the accepted range; invalid_type_detail covers the
// wrong kind.
std::string invalid_value_detail(const Json& found, std::string_view expected) {
  return join({"invalid value: ", describe_json(found), ", expected ", expected});
}

std::optional<std::string> ArgDecoder<std::string>::decode(const Json& value, std::string& detail) {
  if (value.is_string()) return value.get<std::string>();
  detail = invalid_type_detail(value, "a string");
  return std::nullopt;
}

std::optional<bool> ArgDecoder<bool>::decode(const Json& value, std::string& detail) {
  if (value.is_boolean()) return value.get<bool>();
  detail = invalid_type_detail(value, "a boolean");
  return std::nullopt;
}

std::optional<double> ArgDecoder<double>::decode(const Json& value, std::string& detail) {
  // Integers pass too, so 3 arrives as 3.0.
  if (value.is_number()) return value.get<double>();
  detail = invalid_type_detail(value, "a number");
  return std::nullopt;
}

// Accepts whole numbers from 0 to `max`. With a max of 255, 255 passes, 256 and -1 are invalid
// values, and 3.0 is an invalid type because it is stored as floating point.
std::optional<std::uint64_t> decode_unsigned(const Json& value, std::uint64_t max, std::string& detail) {
  const std::string expected = max == std::numeric_limits<std::uint64_t>::max()
                                   ? std::string("a non-negative integer")
                                   : "an integer from 0 to " + std::to_string(max);
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= max) return n;
    detail = invalid_value_detail(value, expected);
  } else if (value.is_number_integer()) {
    // Signed are the negative numbers, and "-0", which is zero.
    if (value.get<std::int64_t>() == 0) return 0;
    detail = invalid_value_detail(value, expected);
  } else {
    detail = invalid_type_detail(value, expected);
  }
  return std::nullopt;
}

// False means that the lookup has failed the call and the command should stop. True with a null
// `out` means that the key is absent or the body is not an object, which the caller has to handle.
// A found value points into parsed_ and lives only as long as that does.
bool Invocation::lookup(std::string_view key, const Json*& out) {
  out = nullptr;
  if (std::holds_alternative<std::vector<std::uint8_t>>(call_.body)) {
    fail(argument_error_text(command(), key, bytes_body_detail(command(), key)));
    return false;
  }
  // Parsed on the first lookup and kept for later ones; a failure is remembered too, so a bad body
  // is not parsed again.
  if (!parsed_ && !parse_failed_) {
    auto parsed = Json::parse(std::get<std::string>(call_.body), nullptr, false);
    if (parsed.is_discarded()) {
      parse_failed_ = true;
    } else {
      parsed_ = std::move(parsed);
    }
  }
  if (parse_failed_) {
    fail(argument_error_text(command(), key, "the IPC call's body is not valid JSON"));
    return false;
  }
  if (!parsed_->is_object()) return true;
  const auto it = parsed_->find(key);
  if (it != parsed_->end()) out = &*it;
  return true;
}

void Invocation::resolve(const Json& value) {
  // Answers only if take_responder still yields a responder; otherwise the value is dropped.
  if (auto responder = take_responder()) responder->resolve(to_json_text(value));
}

void Invocation::reject(std::string_view text) {
  if (auto responder = take_responder()) reject_with_text(*responder, text);
}

bool dispatch(std::span<const CommandEntry> table, CommandCall& call) {
  const auto entry =
      std::find_if(table.begin(), table.end(), [&](const CommandEntry& e) { return e.name == call.name; });
  // The call is left untouched for an unknown name, so the caller can still answer it. True only
  // says that a command was found, not that it succeeded.
  if (entry == table.end()) return false;
  Invocation invocation(call);
  try {
    entry->run(invocation);
  } catch (const std::exception& e) {
    // Whatever a command throws is its error text; the call is still answered once.
    log::warn(kTarget, "La commande a échoué", {{"command", entry->name}});
    invocation.reject(e.what());
  }
  return true;
}

// Scans the raw text once without recursion, so deep nesting costs no stack. With a limit of 1,
// "[[1]]" gives true at the second bracket; with 2 it gives false. It does not check that brackets
// match.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    // Brackets inside strings do not count. An escaped quote keeps the string open, while the
    // quote after an escaped backslash closes it.
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The depth check guards the unsigned counter: a stray closing bracket at depth 0 would
      // otherwise wrap it to a huge value.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace vantrel_orvane_lib::dispatch
