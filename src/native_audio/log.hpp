#pragma once

#include <functional>
#include <string_view>

// Log lines of the target "vantrel_orvane::native_audio". Never audio, never dictated text.
namespace vantrel_orvane_lib::native_audio {

enum class LogLevel { debug, info, warn, error };

void log(LogLevel level, std::string_view line);

// Tests read the lines through this; an empty function restores the default output.
void set_log_sink(std::function<void(LogLevel, std::string_view)> sink);

}  // namespace vantrel_orvane_lib::native_audio
