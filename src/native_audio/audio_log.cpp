/*
 * Hands each line to the tap, if one is set, then to the shared log under one fixed target.
 */
#include "native_audio/audio_log.hpp"

#include <mutex>

#include "core/log.hpp"

namespace vantrel_orvane_lib::native_audio {

namespace {
constexpr std::string_view kTarget = "vantrel_orvane::native_audio";

std::mutex tap_mutex;
std::function<void(LogLevel, std::string_view)> tap;

log::Level to_level(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return log::Level::Debug;
    case LogLevel::info: return log::Level::Info;
    case LogLevel::warn: return log::Level::Warn;
    case LogLevel::error: return log::Level::Error;
  }
  return log::Level::Info;
}
}  // namespace

void log_line(LogLevel level, std::string_view line) {
  {
    // The tap runs with the mutex held, so it must not call log_line or set_log_tap itself. In
    // return, the old tap is no longer running once set_log_tap returns.
    std::lock_guard lock(tap_mutex);
    if (tap) tap(level, line);
  }
  log::write(to_level(level), kTarget, line);
}

void set_log_tap(std::function<void(LogLevel, std::string_view)> t) {
  std::lock_guard lock(tap_mutex);
  tap = std::move(t);
}

}  // namespace vantrel_orvane_lib::native_audio
