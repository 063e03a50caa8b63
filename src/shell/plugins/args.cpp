/*
 * Reads a call's JSON arguments by name and turns the outcome of a command into its answer. The
 * constructor parses the body once and keeps a failure instead of throwing it; the accessors raise
 * it when a command asks for a key. The scalar accessors go through required() and a decoder. What
 * fail() throws inside a command is caught by answer(), which rejects the call with that text.
 */
#include "shell/plugins/args.hpp"

#include "platform/error.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {

template <class T, class Decode>
T decoded(const Args& args, std::string_view key, Decode decode) {
  std::string detail;
  auto value = decode(args.required(key), detail);
  if (!value) args.fail(key, detail);
  return static_cast<T>(*value);
}

}  // namespace

// An exception for a bad body would escape the command table, which builds Args before it enters
// answer(). Keeping the error also lets a command that reads no arguments run.
Args::Args(std::string_view command, const dispatch::Body& body) : command_(command) {
  if (const auto* text = std::get_if<std::string>(&body)) {
    if (dispatch::nests_deeper_than(*text, kMaxNesting)) {
      body_error_ = "the IPC call's body nests deeper than " + std::to_string(kMaxNesting) + " levels";
      return;
    }
    body_ = Json::parse(*text, nullptr, false);
    if (body_.is_discarded()) {
      body_ = Json();
      body_error_ = "the IPC call's body is not valid JSON";
    }
  } else {
    bytes_ = true;
  }
}

void Args::fail(std::string_view key, std::string_view detail) const {
  throw CommandError(dispatch::argument_error_text(command_, key, detail));
}

const Json* Args::optional(std::string_view key) const {
  if (bytes_) fail(key, dispatch::bytes_body_detail(command_, key));
  if (!body_error_.empty()) fail(key, body_error_);
  // A body such as `[1]` has no named keys, so an optional argument counts as not given, while
  // required() reports the key as missing.
  if (!body_.is_object()) return nullptr;
  const auto it = body_.find(key);
  if (it == body_.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& Args::required(std::string_view key) const {
  if (bytes_) fail(key, dispatch::bytes_body_detail(command_, key));
  if (!body_error_.empty()) fail(key, body_error_);
  // A key holding null passes here; the decoder then decides whether null fits.
  if (!body_.is_object() || !body_.contains(key)) fail(key, dispatch::missing_key_detail(command_, key));
  return body_.find(key).value();
}

std::string Args::string(std::string_view key) const {
  return decoded<std::string>(*this, key, dispatch::ArgDecoder<std::string>::decode);
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  // Only absence and null give nothing; a value of another type goes on to the decoder in
  // string().
  if (!optional(key)) return std::nullopt;
  return string(key);
}

bool Args::boolean(std::string_view key) const { return decoded<bool>(*this, key, dispatch::ArgDecoder<bool>::decode); }

std::uint64_t Args::unsigned_integer(std::string_view key) const {
  return decoded<std::uint64_t>(*this, key, [](const Json& value, std::string& detail) {
    return dispatch::decode_unsigned(value, std::numeric_limits<std::uint64_t>::max(), detail);
  });
}

double Args::number(std::string_view key) const {
  return decoded<double>(*this, key, dispatch::ArgDecoder<double>::decode);
}

const Json& Args::object(std::string_view key) const {
  const Json& value = required(key);
  if (!value.is_object()) fail(key, dispatch::invalid_type_detail(value, "a map"));
  return value;
}

void answer(dispatch::CommandCall& call, const std::function<Json()>& work) {
  try {
    const Json value = work();
    // Writing the value out stays inside the try, so an exception there also becomes a rejection.
    call.responder->resolve(dump(value));
  } catch (const CommandError& e) {
    dispatch::reject_with_text(*call.responder, e.what());
  } catch (const platform::PlatformError& e) {
    dispatch::reject_with_text(*call.responder, e.what());
  } catch (const std::exception& e) {
    // Anything else would unwind into the web view's callback and end the program.
    dispatch::reject_with_text(*call.responder, e.what());
  }
}

}  // namespace vantrel_orvane_lib::plugins
