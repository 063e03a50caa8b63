#include "shell/plugins/args.hpp"

#include "platform/error.hpp"
#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {

std::string_view type_name(const Json& value) {
  if (value.is_number_unsigned() || value.is_number_integer()) return "integer";
  if (value.is_number_float()) return "floating-point number";
  return value.type_name();
}

}  // namespace

Args::Args(std::string_view command, const dispatch::Body& body) : command_(command) {
  if (const auto* text = std::get_if<std::string>(&body)) {
    body_ = Json::parse(*text, nullptr, false);
    if (body_.is_discarded()) body_ = Json();
  } else {
    bytes_ = true;
  }
}

void Args::fail(std::string_view key, std::string_view detail) const {
  throw CommandError(texts::invalid_args(command_, key, detail));
}

const Json* Args::optional(std::string_view key) const {
  if (bytes_) fail(key, texts::bytes_body(command_, key));
  if (!body_.is_object()) return nullptr;
  const auto it = body_.find(key);
  if (it == body_.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& Args::required(std::string_view key) const {
  if (bytes_) fail(key, texts::bytes_body(command_, key));
  if (!body_.is_object() || !body_.contains(key)) fail(key, texts::missing_key(command_, key));
  return body_.find(key).value();
}

std::string Args::string(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_string()) fail(key, "invalid type: " + std::string(type_name(value)) + ", expected a string");
  return value.get<std::string>();
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  const Json* value = optional(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(key, "invalid type: " + std::string(type_name(*value)) + ", expected a string");
  return value->get<std::string>();
}

bool Args::boolean(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_boolean()) fail(key, "invalid type: " + std::string(type_name(value)) + ", expected a boolean");
  return value.get<bool>();
}

std::uint64_t Args::unsigned_integer(std::string_view key) const {
  const Json& value = required(key);
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) fail(key, "invalid value: " + value.dump() + ", expected a non-negative integer");
  fail(key, "invalid type: " + std::string(type_name(value)) + ", expected a non-negative integer");
}

double Args::number(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_number()) fail(key, "invalid type: " + std::string(type_name(value)) + ", expected a number");
  return value.get<double>();
}

const Json& Args::object(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_object()) fail(key, "invalid type: " + std::string(type_name(value)) + ", expected an object");
  return value;
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void answer(dispatch::CommandCall& call, const std::function<Json()>& work) {
  try {
    const Json value = work();
    call.responder->resolve(dump(value));
  } catch (const CommandError& e) {
    call.responder->reject(dump(Json(e.what())));
  } catch (const platform::PlatformError& e) {
    call.responder->reject(dump(Json(e.what())));
  }
}

}  // namespace vantrel_orvane_lib::plugins
