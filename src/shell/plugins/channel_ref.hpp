#pragma once

#include <optional>
#include <string>

#include "shell/plugins/args.hpp"

namespace vantrel_orvane_lib::plugins {

// A page's callback channel as it travels in arguments: "__CHANNEL__:<id>". Messages reach
// it as the event "orvane://channel/<id>" sent to the window that made the call.
struct ChannelRef {
  std::string window;
  std::string id;

  std::string event() const { return "orvane://channel/" + id; }
};

// The channel under `key`, or the argument error.
ChannelRef channel_arg(const Args& args, std::string_view key, std::string_view window);

// Events whose names begin with this are the shell's own; pages cannot emit them.
inline constexpr std::string_view kReservedEventPrefix = "orvane://";

}  // namespace vantrel_orvane_lib::plugins
