/*
 * Turns log events into single text lines and hands them to a sink or to standard output. The
 * environment's filter text is parsed into directives, which install() publishes together with the
 * other settings through one atomic pointer. write() loads that pointer, checks the filter,
 * formats the line and outputs it under a mutex; before a successful install() it drops the event.
 * After publication the settings are read without a lock, so nothing may change them from then on.
 */
#include "core/log.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

namespace vantrel_orvane_lib::log {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Lowers ASCII letters in `a` alone, so `b` must already be lower case: ("WARN", "warn") matches,
// ("warn", "WARN") does not.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// A level name into `out` (nothing for "off"); false when the text names no level.
bool parse_level(std::string_view text, std::optional<Level>& out) {
  static constexpr std::pair<std::string_view, Level> kLevels[] = {
      {"error", Level::Error}, {"warn", Level::Warn},   {"info", Level::Info},
      {"debug", Level::Debug}, {"trace", Level::Trace},
  };
  for (const auto& [name, level] : kLevels) {
    if (equals_ignoring_case(text, name)) {
      out = level;
      return true;
    }
  }
  // `out` ends up empty both for "off" and for an unknown word; the return value alone tells them
  // apart.
  out.reset();
  return equals_ignoring_case(text, "off");
}

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  for (char c : target) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == ':' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Decodes each sequence to its code point, because a correct bit pattern is not enough: overlong
// forms, surrogates and values above 0x10FFFF must fail too.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07u;
    } else {
      return false;
    }
    // Rejects a sequence cut off by the end of the text before its continuation bytes are read. A
    // lone 0xC3 has i = 0 and extra = 1, and 0 + 1 >= 1 fails it.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Smallest code point that needs 1, 2 or 3 extra bytes. The bytes C0 80 decode to 0, below
    // 0x80, so this overlong form is refused.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Names are padded on the left to five characters, which keeps the targets aligned in the output.
const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return " WARN";
    case Level::Info: return " INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "";
}

const char* level_colour(Level level) {
  switch (level) {
    case Level::Error: return "\x1b[31m";
    case Level::Warn: return "\x1b[33m";
    case Level::Info: return "\x1b[32m";
    case Level::Debug: return "\x1b[34m";
    case Level::Trace: return "\x1b[35m";
  }
  return "";
}

constexpr const char* kDim = "\x1b[2m";
constexpr const char* kItalic = "\x1b[3m";
constexpr const char* kReset = "\x1b[0m";

// Control characters would split an event over several lines or forge a line of their own.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    // Unsigned, so that bytes of multi-byte UTF-8 characters compare as 0x80 and above and pass
    // through unchanged instead of looking like negative control codes.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
}

// A control character has to force quotes: append_value copies unquoted values without escaping,
// so a newline missed here would split the line.
bool needs_quotes(std::string_view value) {
  if (value.empty()) return true;
  for (char c : value) {
    if (c == ' ' || c == '"' || c == '=' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void append_value(std::string& out, std::string_view value) {
  if (!needs_quotes(value)) {
    out += value;
    return;
  }
  out += '"';
  // Quotes and backslashes are escaped before control characters. In the reverse order the
  // backslash of a fresh \n would be doubled, and a real newline would read like a typed backslash
  // and n.
  std::string escaped;
  for (char c : value) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  append_escaped(out, escaped);
  out += '"';
}

void append_time(std::string& out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto micros = duration_cast<microseconds>(time.time_since_epoch()).count();
  auto seconds = static_cast<std::time_t>(micros / 1'000'000);
  auto fraction = micros % 1'000'000;
  // Division truncates toward zero, so times before 1970 leave a negative remainder. For -1
  // microsecond, seconds 0 and fraction -1 become -1 and 999999, which prints as 23:59:59.999999
  // of the day before.
  if (fraction < 0) {
    fraction += 1'000'000;
    --seconds;
  }
  std::tm tm{};
  // gmtime_r fills the caller's own tm; gmtime's shared buffer could be overwritten by another
  // thread that is logging.
  gmtime_r(&seconds, &tm);
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long>(fraction));
  out += buffer;
}

// write() may accept just part of the line, so the loop drops what was written and continues with
// the rest; a call interrupted by a signal is repeated.
void write_stdout(std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

struct Logger {
  Settings settings;
  std::mutex write_mutex;
};

// Set once, never freed: threads may still log while the process exits.
std::atomic<Logger*> g_logger{nullptr};

}  // namespace

Field::Field(std::string_view n, double v) : name(n) {
  char buffer[32];
  // %g keeps six significant digits: 0.12345678 is logged as 0.123457.
  std::snprintf(buffer, sizeof buffer, "%g", v);
  value = buffer;
}

// Empty pieces are skipped, so a trailing comma is harmless, but one bad piece rejects the whole
// text. "a::b=debug, warn" gives a directive for a::b and one with an empty target; "=info" fails
// because its target is empty.
std::optional<Filter> Filter::parse(std::string_view text) {
  Filter filter;
  while (true) {
    const auto comma = text.find(',');
    const auto piece = trim(text.substr(0, comma));
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      Directive directive;
      std::string_view level_text = piece;
      if (eq != std::string_view::npos) {
        const auto target = trim(piece.substr(0, eq));
        if (!valid_target(target)) return std::nullopt;
        directive.target = std::string(target);
        level_text = trim(piece.substr(eq + 1));
      }
      if (!parse_level(level_text, directive.level)) return std::nullopt;
      filter.directives_.push_back(std::move(directive));
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return filter;
}

// Dereferences without a check, so kDefaultFilter must remain text that parse() accepts.
Filter Filter::default_filter() { return *parse(kDefaultFilter); }

bool Filter::enabled(std::string_view target, Level level) const {
  const Directive* best = nullptr;
  for (const auto& d : directives_) {
    // A plain text prefix, not a module boundary: "vantrel_orvane" also covers
    // "vantrel_orvane_lib::log".
    if (!target.starts_with(d.target)) continue;
    // The longest matching target wins; among equals, the later directive.
    if (best == nullptr || d.target.size() >= best->target.size()) best = &d;
  }
  // Severe levels have the smaller numbers, so a Warn directive (2) passes Error (1) and stops
  // Info (3). A winning "off" directive has no level and silences its targets even when a shorter
  // directive would allow them.
  return best != nullptr && best->level.has_value() && level <= *best->level;
}

Settings settings_from_environment(const char* filter_value, const char* no_color_value) {
  Settings settings;
  // An unset variable, invalid UTF-8 or a filter that fails to parse leaves the default in place.
  // An empty value does parse, to a filter without directives, and so turns logging off.
  if (filter_value != nullptr && valid_utf8(filter_value)) {
    if (auto parsed = Filter::parse(filter_value)) settings.filter = std::move(*parsed);
  }
  settings.colour = no_color_value == nullptr || *no_color_value == '\0';
  return settings;
}

bool install(Settings settings) {
  auto logger = std::make_unique<Logger>();
  logger->settings = std::move(settings);
  Logger* expected = nullptr;
  // The settings are complete before the exchange makes them visible to the acquire loads in
  // enabled() and write(). If a logger is already there, the exchange fails and the unique_ptr
  // frees the new one.
  if (!g_logger.compare_exchange_strong(expected, logger.get())) return false;
  static_cast<void>(logger.release());  // g_logger owns it from here
  return true;
}

bool install_from_environment() {
  return install(settings_from_environment(std::getenv(kFilterVariable), std::getenv("NO_COLOR")));
}

// Colour codes go straight into `line`, past append_escaped, which would turn their escape byte
// into visible \x1b text.
std::string format_line(std::chrono::system_clock::time_point time, Level level, std::string_view target,
                        std::string_view message, Fields fields, bool colour) {
  std::string line;
  line.reserve(64 + target.size() + message.size());
  if (colour) line += kDim;
  append_time(line, time);
  if (colour) line += kReset;
  line += ' ';
  if (colour) line += level_colour(level);
  line += level_name(level);
  if (colour) line += kReset;
  line += ' ';
  if (colour) line += kDim;
  append_escaped(line, target);
  line += ':';
  if (colour) line += kReset;
  line += ' ';
  append_escaped(line, message);
  for (const auto& field : fields) {
    line += ' ';
    if (colour) line += kItalic;
    append_escaped(line, field.name);
    if (colour) line += kReset;
    if (colour) line += kDim;
    line += '=';
    if (colour) line += kReset;
    append_value(line, field.value);
  }
  line += '\n';
  return line;
}

bool enabled(std::string_view target, Level level) {
  const Logger* logger = g_logger.load(std::memory_order_acquire);
  return logger != nullptr && logger->settings.filter.enabled(target, level);
}

void write(Level level, std::string_view target, std::string_view message, Fields fields) {
  Logger* logger = g_logger.load(std::memory_order_acquire);
  // The filter is checked first, so a dropped event costs neither a clock call nor formatting.
  if (logger == nullptr || !logger->settings.filter.enabled(target, level)) return;
  const auto now = logger->settings.clock ? logger->settings.clock() : std::chrono::system_clock::now();
  const std::string line = format_line(now, level, target, message, fields, logger->settings.colour);
  // One write per line, and lines of different threads never interleave.
  std::lock_guard lock(logger->write_mutex);
  // The sink runs with write_mutex held, and that mutex is not recursive: a sink must not log an
  // enabled event itself. The clock is called before the lock, so several threads may be in it at
  // once.
  if (logger->settings.sink) {
    logger->settings.sink(line);
  } else {
    write_stdout(line);
  }
}

}  // namespace vantrel_orvane_lib::log
