#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/dispatch.hpp"
#include "shell/plugin.hpp"

namespace vantrel_orvane_lib::shell {

// The application's command dispatcher. true: it knew the name and answered; false: the
// responder was left in the call and the shell answers "Command <name> not found".
using InvokeHandler = std::function<bool(dispatch::CommandCall& call)>;

// One call as it arrives from a page.
struct IncomingCall {
  std::string window_label;
  std::string page_uri;  // the calling web view's address at the time of the call
  std::string name;
  dispatch::Body body;
  std::unique_ptr<dispatch::Responder> responder;
};

// Routes calls to the plugins ("plugin:<module>|<command>", after the access check) or to
// the application's dispatcher, and answers what neither takes. Main thread only.
class IpcRouter {
 public:
  IpcRouter(AppHandle& app, InvokeHandler invoke, AccessCheck access,
            const std::vector<std::unique_ptr<Plugin>>& plugins);

  void route(IncomingCall incoming);

 private:
  bool route_plugin(std::string_view name, dispatch::CommandCall& call);

  AppHandle& app_;
  InvokeHandler invoke_;
  AccessCheck access_;
  const std::vector<std::unique_ptr<Plugin>>& plugins_;
};

}  // namespace vantrel_orvane_lib::shell
