#pragma once

#include <string>
#include <string_view>

#include "shell/glib_ptr.hpp"

namespace vantrel_orvane_lib::shell {

// The name under which the pages reach the native side (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view kMessageHandlerName = "orvane";

// The script added to every page at document start. It defines window.__ORVANE__:
//   invoke(name, args) -> Promise: resolved with the command's JSON value, rejected with its
//     error (a JSON value, normally the error text). args: a JSON-serialisable value, or an
//     ArrayBuffer / typed array for a bytes body.
//   listen(event, handler) -> id; handler({event, id, payload}) for each delivery.
//   unlisten(id)
// JSON travels as text both ways so that object key order is kept.
std::string_view bridge_script();

// The text handed back to the page for one answer: a one-character tag, then the JSON text.
std::string encode_answer(bool ok, std::string_view json);

// The arguments of one event's delivery to a page ({"e": event, "p": payload text}), owned by the
// caller. The engine's call only reads its arguments: a floating value handed to it was never
// freed, and every event leaked its payload (the audio of each dictation among them).
GVariantPtr deliver_arguments(const std::string& event, const std::string& payload);

// Whether a page at `uri` is one of ours: served by the shell's own scheme and host.
bool is_own_page(std::string_view uri);

}  // namespace vantrel_orvane_lib::shell
