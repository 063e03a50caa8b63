#include "shell/application.hpp"

#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/json.hpp"
#include "identity.hpp"
#include "shell/bridge.hpp"
#include "shell/texts.hpp"

namespace vantrel_orvane_lib::shell {

namespace {

std::atomic<std::thread::id> g_main_thread{};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

template <class T>
struct GFree {
  void operator()(T* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFree<char>>;

std::string valid_utf8(std::string text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  GChars fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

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

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Nothing unless the property is a string that comes across whole: the engine's conversion
// stops at a lone surrogate, and a C string at a NUL, which could turn "get_app_info<NUL>x"
// into a call of get_app_info.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (value && jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data ? data : "", size);
    g_bytes_unref(bytes);
    JSCContext* context = jsc_value_get_context(value);
    JSCValue* length_of = jsc_context_evaluate(context, "(text) => text.length", -1);
    JSCValue* length = jsc_value_function_call(length_of, JSC_TYPE_VALUE, value, G_TYPE_NONE);
    if (jsc_value_is_number(length) && jsc_value_to_double(length) == static_cast<double>(utf16_length(text))) {
      out = std::move(text);
    }
    g_object_unref(length);
    g_object_unref(length_of);
  }
  if (value) g_object_unref(value);
  return out;
}

constexpr const char* kDeliverScript = "window.__ORVANE__ && window.__ORVANE__.__deliver(e, p);";

}  // namespace

void run_on_main_loop(std::function<void()> task) {
  if (std::this_thread::get_id() == g_main_thread.load()) {
    task();
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

// The running application as native modules see it.
class Application::Handle : public AppHandle {
 public:
  explicit Handle(Application& app) : app_(app) {}

  void emit(std::string_view event, std::string payload_json) override {
    run_on_main_loop([this, event = std::string(event), payload = std::move(payload_json)]() mutable {
      app_.deliver(std::nullopt, std::move(event), std::move(payload));
    });
  }

  bool emit_to(std::string_view label, std::string_view event, std::string payload_json) override {
    if (!app_.has_window_label(label)) return false;
    run_on_main_loop(
        [this, label = std::string(label), event = std::string(event), payload = std::move(payload_json)]() mutable {
          app_.deliver(std::move(label), std::move(event), std::move(payload));
        });
    return true;
  }

  void run_on_main(std::function<void()> task) override { run_on_main_loop(std::move(task)); }
  bool on_main_thread() const override { return std::this_thread::get_id() == app_.main_thread_; }
  void exit(int status) override { app_.exit(status); }
  ManagedStates& states() override { return *app_.states_; }

  bool has_window(std::string_view label) const override { return app_.window(label) != nullptr; }

  bool show_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window) window->show();
    return window != nullptr;
  }

  bool hide_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window) window->hide();
    return window != nullptr;
  }

  bool focus_window(std::string_view label) override {
    Window* window = app_.window(label);
    if (window) window->focus();
    return window != nullptr;
  }

 private:
  Application& app_;
};

Builder::Builder() : states_(std::make_unique<ManagedStates>()) {}

Builder& Builder::plugin(PluginFactory make) {
  plugins_.push_back(std::move(make));
  return *this;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  // std::function needs a copyable callable: the plugin waits in a shared slot.
  auto slot = std::make_shared<std::unique_ptr<Plugin>>(std::move(plugin));
  return this->plugin([slot](AppHandle&) { return std::move(*slot); });
}

Builder& Builder::setup(SetupRoutine routine) {
  setup_ = std::move(routine);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_events_ = std::move(handler);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

Builder& Builder::access_check(AccessCheck check) {
  access_ = std::move(check);
  return *this;
}

Builder& Builder::tray_backend(std::unique_ptr<platform::TrayBackend> backend) {
  trays_ = std::move(backend);
  return *this;
}

Builder& Builder::automation(bool allowed) {
  automation_ = allowed;
  return *this;
}

std::unique_ptr<Application> Application::build(Builder builder, ShellContext context) {
  if (!context.assets) throw BuildError(std::string(texts::kNoAssets));
  if (!gtk_init_check(nullptr, nullptr)) throw BuildError(std::string(texts::kNoDisplay));
  return std::unique_ptr<Application>(new Application(std::move(builder), std::move(context)));
}

Application::Application(Builder builder, ShellContext context)
    : context_(std::move(context)),
      states_(std::move(builder.states_)),
      exit_steps_(std::move(builder.exit_steps_)),
      setup_(std::move(builder.setup_)),
      window_events_(std::move(builder.window_events_)),
      trays_(std::move(builder.trays_)),
      automation_(builder.automation_),
      handle_(std::make_unique<Handle>(*this)),
      main_thread_(std::this_thread::get_id()) {
  g_main_thread.store(main_thread_);
  for (auto& make : builder.plugins_) plugins_.push_back(make(*handle_));
  router_ = std::make_unique<IpcRouter>(*handle_, std::move(builder.invoke_), std::move(builder.access_), plugins_);

  // One data store for the three windows, so web storage and IndexedDB are shared and survive
  // restarts.
  const std::string name = context_.data_directory_name;
  GChars data_dir(g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr));
  GChars cache_dir(g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr));
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.get(),
                                                                   "base-cache-directory", cache_dir.get(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // Every asset is in memory already: the engine's own caches would only hold copies.
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  webkit_web_context_register_uri_scheme(web_context_, "orvane", on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvane");

  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  for (auto& plugin : plugins_) plugin->setup(*this);
}

Application::~Application() {
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
}

AppHandle& Application::handle() { return *handle_; }

platform::TrayBackend& Application::trays() {
  if (!trays_) throw platform::TrayError(std::string(texts::kNoTray));
  return *trays_;
}

void Application::keep(std::unique_ptr<platform::TrayIcon> icon) { kept_icons_.push_back(std::move(icon)); }

Window* Application::window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

std::vector<Window*> Application::windows() const {
  std::vector<Window*> out;
  for (const auto& window : windows_) out.push_back(window.get());
  return out;
}

bool Application::has_window_label(std::string_view label) const {
  std::lock_guard lock(labels_mutex_);
  for (const auto& l : labels_) {
    if (l == label) return true;
  }
  return false;
}

void Application::create_windows() {
  std::string scripts(bridge_script());
  for (const auto& plugin : plugins_) {
    auto script = plugin->page_script();
    if (!script.empty()) scripts += "\n" + script;
  }
  // The service the pages call, when the environment names another one than the build's (the
  // local service on another port, a test service).
  if (const char* api = std::getenv("ORVANE_API_BASE_URL"); api != nullptr && *api != '\0') {
    scripts += "\nwindow.__ORVANE_ENV__ = " + to_json_text(Json{{"apiBaseUrl", api}}) + ";";
  }
  for (const auto& definition : context_.windows) {
    if (!definition.create) continue;
    // A content manager of its own per window: a message tells its sender by the manager it
    // arrives on.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, std::string(kMessageHandlerName).c_str(), nullptr);

    Window::Options options;
    options.context = web_context_;
    options.content = content;
    options.automation = automation_;
    options.on_close_request = [this](Window& window) {
      WindowEvent event{WindowEvent::Kind::CloseRequested};
      if (window_events_) window_events_(*handle_, window.label(), event);
      return event.close_prevented;
    };
    auto window = std::make_unique<Window>(definition, std::move(options));
    g_object_unref(content);  // the web view holds it
    g_object_set_data(G_OBJECT(window->gtk_window()), "orvane-app", this);
    g_signal_connect(content, ("script-message-with-reply-received::" + std::string(kMessageHandlerName)).c_str(),
                     G_CALLBACK(on_script_message), window.get());
    {
      std::lock_guard lock(labels_mutex_);
      labels_.push_back(window->label());
    }
    windows_.push_back(std::move(window));
  }
}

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

void Application::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* app = static_cast<Application*>(self);
  // Relaxed: a stray "%" (a route such as "/documents/50%", a query) must not fail the parse;
  // the path stays encoded and the asset lookup decodes it.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request),
                          GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  const bool ours = uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0 && g_uri_get_port(uri) == -1 &&
                    g_uri_get_userinfo(uri) == nullptr;
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);

  std::optional<assets::AssetResponse> found;
  if (ours) found = assets::resolve_request(*app->context_.assets, path);
  if (!found) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "ressource introuvable");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::vector<std::uint8_t>(std::move(found->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, found->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", found->mime_type.c_str());
  if (found->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", found->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void Application::deliver(std::optional<std::string> target, std::string event, std::string payload) {
  event = valid_utf8(std::move(event));
  payload = valid_utf8(std::move(payload));
  for (const auto& window : windows_) {
    if (target && window->label() != *target) continue;
    // Events are for our own pages only.
    if (!is_own_page(window->uri())) continue;
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "e", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "p", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(window->web_view(), kDeliverScript, -1, g_variant_builder_end(&args),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void Application::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(config::kProductName).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

WebKitWebView* Application::on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
  // The driver's browsing context is the main window, which exists from the loop's start.
  auto* app = static_cast<Application*>(self);
  Window* main = app->window("main");
  if (!main && !app->windows_.empty()) main = app->windows_.front().get();
  return main ? main->web_view() : nullptr;
}

void fail_start(std::string_view report) {
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(report.size()), report.data());
  std::fflush(stderr);
  std::_Exit(101);
}

void Application::start() {
  try {
    create_windows();
  } catch (const std::exception& error) {
    fail_start(std::string(texts::kStartFailure) + ": " + error.what());
  }
  if (setup_) {
    std::optional<std::string> error;
    try {
      error = setup_(*this);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (error) fail_start(std::string(texts::kStartFailure) + ": " + *error);
  }
}

void Application::run() {
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) {
        static_cast<Application*>(self)->start();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  exit_steps_.run(*handle_);
  std::fflush(nullptr);
  std::_Exit(exit_status_);
}

void Application::exit(int status) {
  run_on_main_loop([this, status] {
    exit_status_ = status;
    gtk_main_quit();
  });
}

}  // namespace vantrel_orvane_lib::shell
