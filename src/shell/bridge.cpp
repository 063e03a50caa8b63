/*
 * Holds both ends of the text protocol between the pages and the native side. The injected script
 * posts each call as an object with "cmd" and either "json" or "bytes", and settles the promise
 * from the tagged text that encode_answer builds. Events go the other way: deliver_arguments packs
 * the event name and its JSON text, and the script parses that text once, then hands the payload
 * to each listener of that event. is_own_page decides by address which pages count as the shell's
 * own.
 */
#include "shell/bridge.hpp"

namespace vantrel_orvane_lib::shell {

namespace {

// Kept small and free of page globals it does not own. Bytes go as Base64 text so the native
// side never walks a JavaScript array element by element.
constexpr std::string_view kBridge = R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, "__ORVANE__")) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  let nextId = 1;

  const toBase64 = (bytes) => {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  };

  const invoke = (name, args) => {
    let message;
    try {
      if (args instanceof ArrayBuffer) {
        message = { cmd: String(name), bytes: toBase64(new Uint8Array(args)) };
      } else if (ArrayBuffer.isView(args)) {
        message = { cmd: String(name), bytes: toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
      } else {
        const json = JSON.stringify(args === undefined ? {} : args);
        message = { cmd: String(name), json: json === undefined ? "null" : json };
      }
    } catch (error) {
      return Promise.reject(error);
    }
    return post(message).then((answer) => {
      const value = JSON.parse(answer.slice(1));
      if (answer[0] === "1") return value;
      throw value;
    });
  };

  const listen = (event, handler) => {
    if (typeof handler !== "function") throw new TypeError("handler must be a function");
    const id = nextId++;
    listeners.set(id, { event: String(event), handler });
    return id;
  };

  const unlisten = (id) => {
    listeners.delete(id);
  };

  const deliver = (event, payloadText) => {
    const payload = JSON.parse(payloadText);
    for (const [id, listener] of Array.from(listeners)) {
      if (listener.event !== event) continue;
      try {
        listener.handler({ event, id, payload });
      } catch (error) {
        console.error("[orvane] listener of " + event + " failed", error);
      }
    }
  };

  Object.defineProperty(window, "__ORVANE__", {
    value: Object.freeze({ invoke, listen, unlisten, __deliver: deliver }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
)JS";

// Has no trailing slash, so is_own_page must check for itself what follows the host.
constexpr std::string_view kOwnOrigin = "orvane://localhost";

}  // namespace

std::string_view bridge_script() { return kBridge; }

// The script reads the first character as the outcome and parses the rest, so the tag must stay
// exactly one character. For example, (true, "[1]") gives "1[1]", which resolves with [1], and
// (false, "\"no\"") gives "0\"no\"", which rejects with "no".
std::string encode_answer(bool ok, std::string_view json) {
  std::string out;
  out.reserve(json.size() + 1);
  out.push_back(ok ? '1' : '0');
  out.append(json);
  return out;
}

// Both texts must be valid UTF-8, as g_variant_new_string requires; Application::deliver repairs
// them first. The keys "e" and "p" are the variable names its delivery script uses. The builder
// takes over the floating strings, and adopt_variant sinks the finished dictionary.
GVariantPtr deliver_arguments(const std::string& event, const std::string& payload) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "e", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "p", g_variant_new_string(payload.c_str()));
  return adopt_variant(g_variant_builder_end(&args));
}

bool is_own_page(std::string_view uri) {
  if (!uri.starts_with(kOwnOrigin)) return false;
  uri.remove_prefix(kOwnOrigin.size());
  return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

}  // namespace vantrel_orvane_lib::shell
