/*
 * Lets a page restart the application, or end it with an exit code of its choice.
 */
#include "shell/plugins/process_plugin.hpp"

#include <algorithm>
#include <cstdint>

namespace vantrel_orvane_lib::plugins {

ProcessPlugin::ProcessPlugin(platform::Relauncher& relauncher) : CommandTable("process") {
  add("restart", [&relauncher](const Args&, dispatch::CommandCall& call) -> Json {
    // Arranged before the exit is asked for: if this throws, the exit is skipped and the page gets
    // the error.
    relauncher.relaunch_after_exit();
    call.app.exit(0);
    return nullptr;
  });
  add("exit", [](const Args& args, dispatch::CommandCall& call) -> Json {
    int code = 0;
    if (const Json* value = args.optional("code")) {
      if (!value->is_number_integer()) args.fail("code", dispatch::invalid_type_detail(*value, "i32"));
      // Kept within 0 to 255: 300 becomes 255 and -1 becomes 0.
      code = static_cast<int>(std::clamp<std::int64_t>(value->get<std::int64_t>(), 0, 255));
    }
    call.app.exit(code);
    return nullptr;
  });
}

}  // namespace vantrel_orvane_lib::plugins
