// The floor the desktop figures are compared with (bench only, never shipped): three WebKitGTK
// views, related so that they share one web process as the program's do, of an empty page on
// the orvane scheme, with a message handler that answers every call at once. It takes
// --automation like the program, so the same WebDriver measurement runs on both.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kPage = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body></body></html>";

// The handler's answer is one marker character followed by JSON. slice(1) drops the marker, so
// 1"Floor" parses to the string Floor.
constexpr const char* kBridge = R"JS(window.__ORVANE__ = {
  invoke: (cmd) => window.webkit.messageHandlers.orvane.postMessage({ cmd, json: "{}" })
    .then((text) => JSON.parse(text.slice(1))),
};)JS";

// Set once the first window exists, and read when an automation session asks for a view. The
// signal handlers get no user data, hence the global.
WebKitWebView* g_main_view = nullptr;

// Gives the same page for any address on the scheme. The stream reads kPage in place without
// copying it, which works without a free function because the literal lives as long as the
// process. The request keeps its own reference to the stream, so ours is dropped.
void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

// The value must be created in the context the message came from. Returning TRUE tells WebKit that
// the reply is taken care of; the reply is already given at that point.
gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), "1\"Floor\"");
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

// A view with a related one takes its context and web process from it, so context is used only
// when related is null.
WebKitWebView* add_window(WebKitWebContext* context, WebKitWebView* related, bool automation, int width, int height) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected at document start, so window.__ORVANE__ exists before any script of the page runs.
  WebKitUserScript* script = webkit_user_script_new(kBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The name must be the same in three places: here, in the signal detail below, and in
  // messageHandlers.orvane in the bridge script.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "orvane", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::orvane", G_CALLBACK(answer), nullptr);
  const gboolean controlled = automation ? TRUE : FALSE;
  auto* view =
      WEBKIT_WEB_VIEW(related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                             content, "is-controlled-by-automation", controlled, nullptr)
                              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                             content, "is-controlled-by-automation", controlled, nullptr));
  // The view holds its own reference to the content manager from here on.
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, "orvane://localhost/index.html");
  return view;
}

// Hands the session the first window's view instead of opening a new one, so WebDriver drives a
// view that was created as controlled by automation.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return g_main_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "floor");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool automation = argc > 1 && std::string(argv[1]) == "--automation";
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  // Ephemeral, so no website data is written to disk and each run starts without any.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The scheme must be known to the context before add_window loads its first page from it.
  // Marking it secure makes WebKit treat the page like one from a secure origin.
  webkit_web_context_register_uri_scheme(context, "orvane", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "orvane");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  // Must come first: the two smaller windows are related to this view to share its process.
  g_main_view = add_window(context, nullptr, automation, 1100, 700);
  add_window(context, g_main_view, automation, 400, 120);
  add_window(context, g_main_view, automation, 300, 300);
  // No handler calls gtk_main_quit, so the loop runs until the process is ended from outside.
  gtk_main();
  return 0;
}
