#pragma once

// The process-wide logger. `run` installs it once (install_from_environment); every module
// then logs through the functions below, from any thread:
//   log::info("vantrel_orvane_lib::speechmike", "Périphérique ouvert", {{"vendorId", 0x0911}});
// Targets are module paths: "vantrel_orvane_lib" and "vantrel_orvane_lib::<module>" for the
// core, "orvane_shell" and "orvane_shell::<part>" for the shell and its plugins. Never log
// tokens, audio or dictated text.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_orvane_lib::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

// The environment variable that holds the filter, and the filter used when it is absent,
// not UTF-8 or not a valid filter.
inline constexpr const char* kFilterVariable = "ORVANE_LOG";
inline constexpr std::string_view kDefaultFilter = "vantrel_orvane=debug,orvane_shell=info";

// One name=value pair after the message.
struct Field {
  std::string_view name;
  std::string value;

  Field(std::string_view n, std::string_view v) : name(n), value(v) {}
  Field(std::string_view n, const char* v) : name(n), value(v) {}
  Field(std::string_view n, const std::string& v) : name(n), value(v) {}
  Field(std::string_view n, bool v) : name(n), value(v ? "true" : "false") {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Field(std::string_view n, T v)
      : name(n), value(std::to_string(v)) {}
  Field(std::string_view n, double v);
};

using Fields = std::initializer_list<Field>;

// "target=level" and bare "level" directives separated by commas. An event is logged when
// the most specific directive whose target begins its target (a bare level matches every
// target) allows its level; with no matching directive it is dropped.
class Filter {
 public:
  struct Directive {
    std::string target;          // empty: every target
    std::optional<Level> level;  // nothing: "off"
    bool operator==(const Directive&) const = default;
  };

  // Nothing when `text` is not a valid filter. The empty text is a filter without directives.
  static std::optional<Filter> parse(std::string_view text);
  static Filter default_filter();

  bool enabled(std::string_view target, Level level) const;
  const std::vector<Directive>& directives() const { return directives_; }

 private:
  std::vector<Directive> directives_;
};

struct Settings {
  Filter filter = Filter::default_filter();
  bool colour = true;
  // Receives each complete line, newline included. Standard output when empty.
  std::function<void(std::string_view)> sink;
  // The time of each event; the system clock when empty. Tests fix it.
  std::function<std::chrono::system_clock::time_point()> clock;
};

// The settings of the environment: ORVANE_LOG as above, colours unless NO_COLOR is set and
// non-empty (whether the output is a terminal plays no part).
Settings settings_from_environment(const char* filter_value, const char* no_color_value);

// Installs the process-wide logger; false when one is installed already.
bool install(Settings settings);
// install(settings_from_environment(getenv(ORVANE_LOG), getenv(NO_COLOR))).
bool install_from_environment();

// One formatted line, newline included: UTC RFC 3339 time, level, target, message, fields.
// Control characters of the message and the values are escaped so an event stays one line.
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, Fields fields, bool colour);

bool enabled(std::string_view target, Level level);
void write(Level level, std::string_view target, std::string_view message, Fields fields = {});

inline void error(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Debug, target, message, fields);
}
inline void trace(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Trace, target, message, fields);
}

}  // namespace vantrel_orvane_lib::log
