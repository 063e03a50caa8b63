#pragma once

#include <functional>
#include <string_view>

// Log lines of the target "vantrel_orvane::native_audio". Never audio, never dictated text.
namespace vantrel_orvane_lib::native_audio {

enum class LogLevel { debug, info, warn, error };

void log_line(LogLevel level, std::string_view line);

// Tests read this module's lines here as well; an empty function removes the tap.
void set_log_tap(std::function<void(LogLevel, std::string_view)> tap);

}  // namespace vantrel_orvane_lib::native_audio
