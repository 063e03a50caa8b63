#pragma once

// The IPC command dispatch. The shell hands every call whose name does not begin with
// "plugin:" to invoke_handler (startup/commands.hpp); a module adds its command as one entry of the
// table in commands.cpp, naming its parameters in the order in which they are obtained:
//
//   dispatch::command("read_caret_window", &deep_text::read_caret_window,
//                     dispatch::arg<std::uint64_t>("before", 1500),
//                     dispatch::arg<std::uint64_t>("after", 1500)),
//   dispatch::command("start_native_capture", &native_audio::start_native_capture_command,
//                     dispatch::app_handle(), dispatch::state<native_audio::NativeAudioState>(),
//                     dispatch::optional_arg<std::string>("deviceName"),
//                     dispatch::arg<bool>("captureSystemAudio", false), dispatch::reply<void>()),
//
// The function gives its value (T, Result<T>, void) or throws; a function that ends with a
// reply<T>() parameter answers through it instead, later and from any thread, so that work
// which waits never holds the main loop.

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/app_handle.hpp"
#include "core/json.hpp"
#include "core/result.hpp"

namespace vantrel_orvane_lib::dispatch {

// Answers one IPC call exactly once. May be moved to a worker and answered later; the shell
// delivers the answer on the main loop. Values and errors are JSON text.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string json) = 0;
};

// The call's arguments: JSON text (normally an object) or raw bytes.
using Body = std::variant<std::string, std::vector<std::uint8_t>>;

struct CommandCall {
  shell::AppHandle& app;
  std::string window_label;
  std::string name;
  Body body;
  std::unique_ptr<Responder> responder;
};

// ---- The dispatcher's texts ----

// "Command <name> not found", with the name as sent.
std::string unknown_command_text(std::string_view name);
// "invalid args `<key>` for command `<command>`: <detail>"
std::string argument_error_text(std::string_view command, std::string_view key, std::string_view detail);
std::string bytes_body_detail(std::string_view command, std::string_view key);
std::string missing_key_detail(std::string_view command, std::string_view key);
std::string missing_state_text(std::string_view field, std::string_view command);
// A deferred answer that was dropped unanswered; the page's promise must still settle.
std::string dropped_answer_text(std::string_view command);

// Rejects with `text` as a JSON string.
void reject_with_text(Responder& responder, std::string_view text);

// ---- Argument decoding ----

// Converts one JSON value to T; on a mismatch gives nothing and sets `detail` to what was
// found and what was expected. Specialise it for a record that arrives as an argument.
template <class T>
struct ArgDecoder;

// "null", "boolean `true`", "integer `-1`", "floating point `1.5`", "string", "sequence", "map"
std::string describe_json(const Json& value);
std::string invalid_type_detail(const Json& found, std::string_view expected);
std::string invalid_value_detail(const Json& found, std::string_view expected);

// Whether arrays and objects in the JSON text nest deeper than `limit`. The JSON library reads
// any depth but copies and writes values recursively, so a body nested deep enough would
// overflow the stack of whichever module keeps or echoes it.
bool nests_deeper_than(std::string_view text, std::size_t limit);

template <>
struct ArgDecoder<std::string> {
  static std::optional<std::string> decode(const Json& value, std::string& detail);
};

template <>
struct ArgDecoder<bool> {
  static std::optional<bool> decode(const Json& value, std::string& detail);
};

template <>
struct ArgDecoder<double> {
  static std::optional<double> decode(const Json& value, std::string& detail);
};

// Any unsigned integer type: a JSON integer from 0 to the type's maximum.
std::optional<std::uint64_t> decode_unsigned(const Json& value, std::uint64_t max, std::string& detail);

template <std::unsigned_integral T>
requires(!std::same_as<T, bool>) struct ArgDecoder<T> {
  static std::optional<T> decode(const Json& value, std::string& detail) {
    const auto n = decode_unsigned(value, std::numeric_limits<T>::max(), detail);
    if (!n) return std::nullopt;
    return static_cast<T>(*n);
  }
};

template <class T>
struct ArgDecoder<std::vector<T>> {
  static std::optional<std::vector<T>> decode(const Json& value, std::string& detail) {
    if (!value.is_array()) {
      detail = invalid_type_detail(value, "a sequence");
      return std::nullopt;
    }
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = ArgDecoder<T>::decode(element, detail);
      if (!item) return std::nullopt;
      out.push_back(std::move(*item));
    }
    return out;
  }
};

// One member of a record argument: its JSON key and the member it fills.
template <class Record, class Member>
struct RecordField {
  std::string_view key;
  Member Record::*member;
};

template <class Record, class Member>
constexpr RecordField<Record, Member> field(std::string_view key, Member Record::*member) {
  return {key, member};
}

// A record given as an object with these keys (all required, other keys ignored) or as an
// array of exactly these values in the same order.
template <class Record, class... Members>
std::optional<Record> decode_record(const Json& value, std::string& detail, std::string_view record_name,
                                    RecordField<Record, Members>... fields) {
  Record record{};
  constexpr std::size_t count = sizeof...(Members);
  if (value.is_object()) {
    auto fill = [&](const auto& f) {
      const auto it = value.find(f.key);
      if (it == value.end()) {
        detail = "missing field `" + std::string(f.key) + "`";
        return false;
      }
      auto member = ArgDecoder<std::remove_cvref_t<decltype(record.*(f.member))>>::decode(*it, detail);
      if (!member) return false;
      record.*(f.member) = std::move(*member);
      return true;
    };
    if (!(fill(fields) && ...)) return std::nullopt;
    return record;
  }
  if (value.is_array()) {
    if (value.size() != count) {
      detail = "invalid length " + std::to_string(value.size()) + ", expected struct " + std::string(record_name) +
               " with " + std::to_string(count) + " elements";
      return std::nullopt;
    }
    std::size_t index = 0;
    auto fill = [&](const auto& f) {
      auto member = ArgDecoder<std::remove_cvref_t<decltype(record.*(f.member))>>::decode(value[index++], detail);
      if (!member) return false;
      record.*(f.member) = std::move(*member);
      return true;
    };
    if (!(fill(fields) && ...)) return std::nullopt;
    return record;
  }
  detail = invalid_type_detail(value, "struct " + std::string(record_name));
  return std::nullopt;
}

// ---- One call in progress ----

class Invocation {
 public:
  explicit Invocation(CommandCall& call) : call_(call) {}

  std::string_view command() const { return call_.name; }
  shell::AppHandle& app() { return call_.app; }
  const std::string& window_label() const { return call_.window_label; }

  // The body's value under `key` into `out` (null when absent or JSON null); false, with the
  // call's error set, when the body is raw bytes or not JSON.
  bool lookup(std::string_view key, const Json*& out);

  // The first parameter that could not be obtained ends the call with this text.
  void fail(std::string text) { error_ = std::move(text); }
  const std::string& error() const { return error_; }

  std::unique_ptr<Responder> take_responder() { return std::move(call_.responder); }
  void resolve(const Json& value);
  void reject(std::string_view text);

 private:
  CommandCall& call_;
  std::optional<Json> parsed_;
  bool parse_failed_ = false;
  std::string error_;
};

// ---- Parameter specifications ----

template <class T>
struct RequiredArg {
  using value_type = T;
  std::string_view key;

  std::optional<T> obtain(Invocation& call) const {
    const Json* found = nullptr;
    if (!call.lookup(key, found)) return std::nullopt;
    if (found == nullptr) {
      call.fail(argument_error_text(call.command(), key, missing_key_detail(call.command(), key)));
      return std::nullopt;
    }
    return decode(call, *found);
  }

  std::optional<T> decode(Invocation& call, const Json& value) const {
    std::string detail;
    auto decoded = ArgDecoder<T>::decode(value, detail);
    if (!decoded) call.fail(argument_error_text(call.command(), key, detail));
    return decoded;
  }
};

// Required for a non-null JSON value; absent or null gives `fallback`.
template <class T>
struct DefaultedArg {
  using value_type = T;
  std::string_view key;
  T fallback;

  std::optional<T> obtain(Invocation& call) const {
    const Json* found = nullptr;
    if (!call.lookup(key, found)) return std::nullopt;
    if (found == nullptr || found->is_null()) return fallback;
    return RequiredArg<T>{key}.decode(call, *found);
  }
};

template <class T>
struct OptionalArg {
  using value_type = std::optional<T>;
  std::string_view key;

  std::optional<value_type> obtain(Invocation& call) const {
    const Json* found = nullptr;
    if (!call.lookup(key, found)) return std::nullopt;
    if (found == nullptr || found->is_null()) return value_type{};
    auto decoded = RequiredArg<T>{key}.decode(call, *found);
    if (!decoded) return std::nullopt;
    return value_type{std::move(*decoded)};
  }
};

struct AppHandleParam {
  using value_type = shell::AppHandle*;
  std::optional<value_type> obtain(Invocation& call) const { return &call.app(); }
};

// The label of the window whose page made the call.
struct WindowLabelParam {
  using value_type = std::string;
  std::optional<value_type> obtain(Invocation& call) const { return call.window_label(); }
};

template <class State>
struct StateParam {
  using value_type = State*;
  std::optional<value_type> obtain(Invocation& call) const {
    State* state = call.app().states().template get<State>();
    if (state == nullptr) {
      call.fail(missing_state_text("state", call.command()));
      return std::nullopt;
    }
    return state;
  }
};

// The answer of a command that finishes later. Move it to a worker; resolve or reject once,
// from any thread. Dropped unanswered, it rejects with dropped_answer_text.
template <class T>
class Reply {
 public:
  Reply(std::unique_ptr<Responder> responder, std::string command)
      : responder_(std::move(responder)), command_(std::move(command)) {}
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      drop();
      responder_ = std::move(other.responder_);
      command_ = std::move(other.command_);
    }
    return *this;
  }
  ~Reply() { drop(); }

  template <class U = T>
  requires(!std::is_void_v<U>) void resolve(const U& value) {
    if (auto r = std::move(responder_)) r->resolve(to_json_text(Json(value)));
  }
  template <class U = T>
  requires std::is_void_v<U>
  void resolve() {
    if (auto r = std::move(responder_)) r->resolve("null");
  }
  void reject(std::string_view text) {
    if (auto r = std::move(responder_)) reject_with_text(*r, text);
  }
  void answer(const Result<T>& result) {
    if (!result.ok()) {
      reject(result.error().text);
    } else if constexpr (std::is_void_v<T>) {
      resolve();
    } else {
      resolve(result.value());
    }
  }
  bool answered() const { return responder_ == nullptr; }

 private:
  void drop() {
    if (auto r = std::move(responder_)) reject_with_text(*r, dropped_answer_text(command_));
  }

  std::unique_ptr<Responder> responder_;
  std::string command_;
};

template <class T>
struct ReplyParam {
  using value_type = Reply<T>;
  static constexpr bool is_reply = true;
  std::optional<value_type> obtain(Invocation& call) const {
    return value_type(call.take_responder(), std::string(call.command()));
  }
};

template <class T>
RequiredArg<T> arg(std::string_view key) {
  return {key};
}
template <class T>
DefaultedArg<T> arg(std::string_view key, T fallback) {
  return {key, std::move(fallback)};
}
template <class T>
OptionalArg<T> optional_arg(std::string_view key) {
  return {key};
}
inline AppHandleParam app_handle() { return {}; }
inline WindowLabelParam window_label() { return {}; }
template <class State>
StateParam<State> state() {
  return {};
}
template <class T>
ReplyParam<T> reply() {
  return {};
}

// ---- The table ----

struct CommandEntry {
  std::string_view name;
  std::function<void(Invocation&)> run;
};

namespace detail {

template <class Spec>
concept ReplySpec = requires {
  Spec::is_reply;
};

template <class... Specs>
constexpr bool last_is_reply() {
  bool last = false;
  ((last = ReplySpec<Specs>), ...);
  return last;
}

template <class V>
decltype(auto) pass(V& value) {
  if constexpr (std::is_pointer_v<V>) {
    return *value;
  } else {
    return std::move(value);
  }
}

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

template <class R>
void answer(Invocation& call, R&& result) {
  using Plain = std::remove_cvref_t<R>;
  if constexpr (IsResult<Plain>::value) {
    if (!result.ok()) {
      call.reject(result.error().text);
    } else if constexpr (std::is_same_v<Plain, Result<void>>) {
      call.resolve(nullptr);
    } else {
      call.resolve(Json(result.value()));
    }
  } else {
    call.resolve(Json(std::forward<R>(result)));
  }
}

}  // namespace detail

template <class F, class... Specs>
CommandEntry command(std::string_view name, F fn, Specs... specs) {
  constexpr std::size_t replies = (std::size_t{detail::ReplySpec<Specs>} + ... + 0);
  static_assert(replies == 0 || (replies == 1 && detail::last_is_reply<Specs...>()),
                "reply<T>() must be the last parameter, so that a bad argument is answered first");
  return {name, [fn, specs = std::make_tuple(std::move(specs)...)](Invocation& call) {
            std::tuple<std::optional<typename Specs::value_type>...> values;
            const bool obtained = [&]<std::size_t... I>(std::index_sequence<I...>) {
              return ((std::get<I>(values) = std::get<I>(specs).obtain(call), std::get<I>(values).has_value()) && ...);
            }
            (std::index_sequence_for<Specs...>{});
            if (!obtained) {
              call.reject(call.error());
              return;
            }
            std::apply(
                [&](auto&... value) {
                  using R = std::invoke_result_t<F, decltype(detail::pass(*value))...>;
                  if constexpr (replies == 1) {
                    static_assert(std::is_void_v<R>, "a command that answers through reply<T>() returns void");
                    std::invoke(fn, detail::pass(*value)...);
                  } else if constexpr (std::is_void_v<R>) {
                    std::invoke(fn, detail::pass(*value)...);
                    call.resolve(nullptr);
                  } else {
                    detail::answer(call, std::invoke(fn, detail::pass(*value)...));
                  }
                },
                values);
          }};
}

// Runs the entry whose name is exactly the call's name and answers the call through its
// responder. false: no such entry; the call is left untouched, responder included, and the
// caller answers it with unknown_command_text.
bool dispatch(std::span<const CommandEntry> table, CommandCall& call);

}  // namespace vantrel_orvane_lib::dispatch
