/*
 * Delivers each log line either to an installed sink or, when there is none, to stderr with its
 * level in front; one mutex covers both delivery and replacement.
 */
#include "native_audio/log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace vantrel_orvane_lib::native_audio {

namespace {
std::mutex sink_mutex;
std::function<void(LogLevel, std::string_view)> sink;

const char* level_name(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::info: return "INFO";
    case LogLevel::warn: return "WARN";
    case LogLevel::error: return "ERROR";
  }
  return "INFO";
}
}  // namespace

void log(LogLevel level, std::string_view line) {
  std::lock_guard lock(sink_mutex);
  if (sink) {
    // Runs with sink_mutex held, and that mutex is not recursive, so a sink must not call log or
    // set_log_sink.
    sink(level, line);
    return;
  }
  // A string_view need not end in a null, so the length is passed as the precision.
  std::fprintf(stderr, "%s vantrel_orvane::native_audio: %.*s\n", level_name(level), static_cast<int>(line.size()),
               line.data());
}

void set_log_sink(std::function<void(LogLevel, std::string_view)> s) {
  std::lock_guard lock(sink_mutex);
  sink = std::move(s);
}

}  // namespace vantrel_orvane_lib::native_audio
