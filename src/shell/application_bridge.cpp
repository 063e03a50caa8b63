// Bridge calls: a page's message decoded into a call for the router, and the answer handed back.
#include <atomic>

#include "core/json.hpp"
#include "core/utf8.hpp"
#include "shell/application.hpp"
#include "shell/bridge.hpp"
#include "shell/texts.hpp"

namespace vantrel_orvane_lib::shell {

namespace {

// Answers one bridge call. May be answered from any thread; the answer is handed to the
// page on the main loop. An unanswered call is rejected when the responder goes away, so a
// page never waits forever.
class ReplyResponder : public dispatch::Responder {
 public:
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, std::string name)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        name_(std::move(name)) {}

  ~ReplyResponder() override {
    if (!answered_) answer(false, to_json_text(Json(dispatch::dropped_answer_text(name_))));
  }

  void resolve(std::string json) override { answer(true, json); }
  void reject(std::string json) override { answer(false, json); }

 private:
  void answer(bool ok, const std::string& json) {
    if (answered_.exchange(true)) return;
    auto* reply = reply_;
    auto* context = context_;
    run_on_main_loop([reply, context, text = encode_answer(ok, json)] {
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      g_bytes_unref(bytes);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string name_;
  std::atomic<bool> answered_{false};
};

// Nothing unless the property is a string that comes across whole: the engine's conversion
// stops at a lone surrogate, and a C string at a NUL, which could turn "get_app_info<NUL>x"
// into a call of get_app_info. The string's own length is read as a property: evaluating
// script for it would bring the engine's parser and interpreter into this process.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (value && jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data ? data : "", size);
    g_bytes_unref(bytes);
    JSCValue* length = jsc_value_object_get_property(value, "length");
    if (length && jsc_value_is_number(length) &&
        jsc_value_to_double(length) == static_cast<double>(utf8::utf16_len(text))) {
      out = std::move(text);
    }
    if (length) g_object_unref(length);
  }
  if (value) g_object_unref(value);
  return out;
}

}  // namespace

gboolean Application::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                        gpointer data) {
  auto* window = static_cast<Window*>(data);
  auto* app = static_cast<Application*>(g_object_get_data(G_OBJECT(window->gtk_window()), "orvane-app"));
  JSCContext* context = jsc_value_get_context(message);

  std::optional<std::string> name = jsc_value_is_object(message) ? string_property(message, "cmd") : std::nullopt;
  auto responder = std::make_unique<ReplyResponder>(reply, context, name.value_or(""));
  if (!name || !app) {
    dispatch::reject_with_text(*responder, texts::kInvalidMessage);
    return TRUE;
  }
  IncomingCall call;
  call.window_label = window->label();
  call.page_uri = window->uri();
  call.name = *name;
  if (auto json = string_property(message, "json")) {
    call.body = std::move(*json);
  } else if (auto base64 = string_property(message, "bytes")) {
    gsize length = 0;
    guchar* raw = g_base64_decode(base64->c_str(), &length);
    call.body = std::vector<std::uint8_t>(raw, raw + length);
    g_free(raw);
  } else {
    dispatch::reject_with_text(*responder, texts::kInvalidMessage);
    return TRUE;
  }
  call.responder = std::move(responder);
  app->router_->route(std::move(call));
  return TRUE;
}

}  // namespace vantrel_orvane_lib::shell
