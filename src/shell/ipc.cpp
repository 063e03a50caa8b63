#include "shell/ipc.hpp"

#include "shell/bridge.hpp"
#include "shell/plugins/acl.hpp"
#include "shell/texts.hpp"

namespace vantrel_orvane_lib::shell {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}  // namespace

IpcRouter::IpcRouter(AppHandle& app, InvokeHandler invoke, AccessCheck access,
                     const std::vector<std::unique_ptr<Plugin>>& plugins)
    : app_(app), invoke_(std::move(invoke)), access_(std::move(access)), plugins_(plugins) {}

void IpcRouter::route(IncomingCall incoming) {
  dispatch::CommandCall call{app_, std::move(incoming.window_label), std::move(incoming.name), std::move(incoming.body),
                             std::move(incoming.responder)};
  if (!is_own_page(incoming.page_uri)) {
    // Every grant is for our own pages, so a module or plugin command gets the access check's
    // own refusal; the application's commands are closed to such pages too.
    dispatch::reject_with_text(*call.responder, call.name.starts_with(kPluginPrefix)
                                                    ? plugins::not_allowed_text(call.name)
                                                    : texts::foreign_page(call.name));
    return;
  }
  // Copying or writing out a value recurses once per level: refuse a body deep enough to overflow
  // the stack before any module reads it.
  const auto* text = std::get_if<std::string>(&call.body);
  if (text && dispatch::nests_deeper_than(*text, texts::kMaxBodyDepth)) {
    dispatch::reject_with_text(*call.responder, texts::too_deep(call.name));
    return;
  }
  const std::string name = call.name;
  bool handled = false;
  if (name.starts_with(kPluginPrefix)) {
    std::optional<std::string> refusal =
        access_ ? access_(name, call.window_label) : std::optional<std::string>(plugins::not_allowed_text(name));
    if (refusal) {
      dispatch::reject_with_text(*call.responder, *refusal);
      return;
    }
    handled = route_plugin(name, call);
  } else if (invoke_) {
    handled = invoke_(call);
  }
  if (!handled && call.responder) dispatch::reject_with_text(*call.responder, dispatch::unknown_command_text(name));
}

bool IpcRouter::route_plugin(std::string_view name, dispatch::CommandCall& call) {
  std::string_view rest = name.substr(kPluginPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return false;
  const std::string_view module = rest.substr(0, bar);
  const std::string_view command = rest.substr(bar + 1);
  for (const auto& plugin : plugins_) {
    if (plugin->name() == module) return plugin->handle(command, call);
  }
  return false;
}

}  // namespace vantrel_orvane_lib::shell
