/*
 * Serves the pages' listen and emit commands. Listening only checks the request and hands out an
 * id, with no record kept here. Emitting checks the name, writes the payload as JSON text and
 * passes both to the application handle. Bad input is thrown as CommandError, which the command
 * table turns into a rejection.
 */
#include "shell/plugins/event.hpp"

#include <algorithm>
#include <cctype>

#include "shell/plugins/channel_ref.hpp"
#include "shell/plugins/texts.hpp"

namespace vantrel_orvane_lib::plugins {

namespace {

std::string event_arg(const Args& args) {
  std::string name = args.string("event");
  if (!is_valid_event_name(name)) throw CommandError(texts::invalid_event_name(name));
  return name;
}

// A target is a window label, or {kind, label}; nothing stands for every window.
std::optional<std::string> target_label(const Args& args) {
  const Json& target = args.required("target");
  // A plain string is taken as a label even when it spells a kind: "Any" addresses the window with
  // that label, while {kind: "Any"} addresses every window.
  if (target.is_string()) return target.get<std::string>();
  if (!target.is_object() || !target.contains("kind") || !target["kind"].is_string())
    args.fail("target", "expected a window label or an object with `kind`");
  const std::string kind = target["kind"].get<std::string>();
  if (kind == "Any") return std::nullopt;
  if (kind != "AnyLabel" && kind != "App" && kind != "Window" && kind != "Webview" && kind != "WebviewWindow")
    args.fail("target", "unknown kind `" + kind + "`");
  // `App` needs no label, so it returns before the label check below.
  if (kind == "App") return std::nullopt;
  if (!target.contains("label") || !target["label"].is_string()) args.fail("target", "missing `label`");
  return target["label"].get<std::string>();
}

// Names under "orvane://" are the shell's own (focus changes, channels): pages only hear them.
std::string emitted_event_arg(const Args& args) {
  std::string name = event_arg(args);
  if (name.starts_with(kReservedEventPrefix)) throw CommandError(texts::reserved_event_name(name));
  return name;
}

std::string payload_arg(const Args& args) {
  // A missing payload and an explicit null both travel as null.
  const Json* payload = args.optional("payload");
  return payload ? dump(*payload) : "null";
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

EventModule::EventModule() : CommandTable("event") {
  add("listen", [this](const Args& args, dispatch::CommandCall& call) -> Json {
    // Called for its check alone; the name is not stored.
    event_arg(args);
    // Deliveries reach a page through its own window only, so a listener cannot follow
    // events sent to another window.
    if (const auto label = target_label(args); label && *label != call.window_label)
      throw CommandError(std::string(texts::kListenTargetUnsupported));
    args.unsigned_integer("handler");
    // One counter serves the listeners of every page, so ids differ even between windows.
    return next_id_++;
  });
  add("unlisten", [](const Args& args, dispatch::CommandCall&) -> Json {
    // The arguments are checked, but there is nothing to remove on this side.
    event_arg(args);
    args.unsigned_integer("eventId");
    return nullptr;
  });
  add("emit", [](const Args& args, dispatch::CommandCall& call) -> Json {
    const std::string event = emitted_event_arg(args);
    call.app.emit(event, payload_arg(args));
    return nullptr;
  });
  add("emit_to", [](const Args& args, dispatch::CommandCall& call) -> Json {
    const auto label = target_label(args);
    const std::string event = emitted_event_arg(args);
    const std::string payload = payload_arg(args);
    // With no label the event goes to every window. With one, a false result from emit_to becomes
    // the unknown-window error for the caller.
    if (!label) {
      call.app.emit(event, payload);
    } else if (!call.app.emit_to(*label, event, payload)) {
      throw CommandError(texts::unknown_window(*label));
    }
    return nullptr;
  });
}

}  // namespace vantrel_orvane_lib::plugins
