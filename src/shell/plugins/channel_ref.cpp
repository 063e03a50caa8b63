/*
 * Checks a page's channel argument and ties its id to the calling window, so that later messages
 * can be addressed to it.
 */
#include "shell/plugins/channel_ref.hpp"

#include <algorithm>
#include <cctype>

namespace vantrel_orvane_lib::plugins {

ChannelRef channel_arg(const Args& args, std::string_view key, std::string_view window) {
  const Json& value = args.required(key);
  constexpr std::string_view prefix = "__CHANNEL__:";
  const std::string text = value.is_string() ? value.get<std::string>() : std::string();
  // The min keeps substr within the text: "abc" is shorter than the prefix, so the cut is at 3 and
  // the id is empty.
  const std::string_view id = std::string_view(text).substr(std::min(text.size(), prefix.size()));
  // The id becomes part of an event name, so it is held to characters that an event name allows.
  const bool valid =
      text.starts_with(prefix) && !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
      });
  if (!valid) args.fail(key, "expected a channel (\"__CHANNEL__:<id>\")");
  return ChannelRef{std::string(window), std::string(id)};
}

}  // namespace vantrel_orvane_lib::plugins
